// Preference store: string and int values by key in one JSON file in the persistent data folder.
// Every set is durable and atomic (temporary file, flush, rename over, flush the folder). A file
// that cannot be read is moved aside with an error in the log and the store starts empty; so is
// one that is not a regular file (a FIFO is never read, so it cannot stall the start) or is larger
// than kMaxFileBytes (never read whole). Opening removes the temporaries that writers killed
// mid-write left beside the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

// Threads: one thread at a time, the main thread in the app; no call locks, and every Set writes
// the file before it returns.
class PreferenceStore {
public:
    PreferenceStore() = default;  // in memory only
    explicit PreferenceStore(std::filesystem::path file);

    // The largest file the store reads or writes: a few thousand times what the app keeps.
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{4} << 20;

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    // Return false (and log) when the write failed; the value is still held in memory. A value
    // that would make the file larger than kMaxFileBytes is refused instead: the store keeps what
    // it held, so the other keys go on being saved.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);
    bool DeleteKey(const std::string& key);
    // Text form of a value for scripts: an int in decimal, a string as is.
    std::string Describe(const std::string& key) const;

    const std::filesystem::path& File() const { return file_; }

private:
    enum class Saved { Yes, Failed, TooLarge };
    Saved Persist();
    bool Set(const std::string& key, std::variant<int, std::string> value);
    std::filesystem::path file_;
    std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace engine
