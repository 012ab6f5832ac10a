#include "engine/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"

namespace engine {

namespace {

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Parses the file's text; returns what is wrong with it as a whole, empty when it is a JSON
// object. A value of another kind than the store keeps is left out and named in `dropped`: one
// such value must not cost every other preference.
std::string Parse(const std::string& text,
                  std::map<std::string, std::variant<int, std::string>>& out,
                  std::vector<std::string>& dropped) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return "it is not valid JSON";
    if (!json.is_object()) return "it is not a JSON object";
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            out[key] = value.get<std::string>();
        } else if (value.is_number_unsigned() &&
                   value.get<unsigned long long>() <=
                       static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
            // Read unsigned first: 2^64-1 read as a signed value would pass as -1.
            out[key] = static_cast<int>(value.get<unsigned long long>());
        } else if (value.is_number_integer() && !value.is_number_unsigned() &&
                   value.get<long long>() >= std::numeric_limits<int>::min() &&
                   value.get<long long>() <= std::numeric_limits<int>::max()) {
            out[key] = value.get<int>();
        } else {
            dropped.push_back(key);
        }
    }
    return {};
}

std::string CapText() { return std::to_string(PreferenceStore::kMaxFileBytes >> 20) + " MiB"; }

// Reads the file into text; returns what is wrong, empty when read, and sets missing when there
// is no file at all. Never blocks: opened with O_NONBLOCK and read only once known to be a
// regular file, as a FIFO would hold a plain open or read for as long as no writer comes.
std::string ReadFile(const std::filesystem::path& file, std::string& text, bool& missing) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return std::string("it cannot be opened (") + std::strerror(errno) + ")";
    }
    std::string problem;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = std::string("it cannot be read (") + std::strerror(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        problem = S_ISFIFO(st.st_mode)  ? "it is a FIFO, not a regular file"
                  : S_ISDIR(st.st_mode) ? "it is a folder, not a regular file"
                                        : "it is not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > PreferenceStore::kMaxFileBytes) {
        problem = "it is larger than " + CapText();
    } else {
        // One byte past the cap tells a file that grew since fstat.
        text.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        while (got < text.size() && problem.empty()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                problem = std::string("it cannot be read (") + std::strerror(errno) + ")";
            else if (n == 0)
                break;
            else if ((got += static_cast<std::size_t>(n)) > PreferenceStore::kMaxFileBytes)
                problem = "it is larger than " + CapText();
            else if (got == text.size())
                text.resize(
                    std::min<std::size_t>(text.size() * 2, PreferenceStore::kMaxFileBytes + 1));
        }
        text.resize(got);
    }
    ::close(fd);
    return problem;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
    // Writes end within their call, so none of this process's is under way here: every temporary
    // beside the file is a dead writer's, bar those of other running instances.
    const auto sweep = RemoveFilesLeftBeside(file_, "tmp");
    for (const auto& path : sweep.removed)
        LogInfo("Removed " + path.string() +
                ", a preference write left unfinished by a process that ended");
    for (const auto& error : sweep.errors)
        LogWarning("A leftover preference write stays: " + error);
    std::string text;
    bool missing = false;
    std::string problem = ReadFile(file_, text, missing);
    if (missing) return;
    std::vector<std::string> dropped;
    if (problem.empty()) problem = Parse(text, values_, dropped);
    if (problem.empty()) {
        for (const auto& key : dropped)
            LogWarning("Preference file " + file_.string() + ": the value of \"" +
                       EscapeControlCharacters(key) +
                       "\" is neither a string nor a 32-bit integer; that preference is dropped "
                       "and the others are kept");
        return;
    }
    values_.clear();
    // Moved aside, not deleted: whatever it held can still be recovered by hand.
    auto aside = file_;
    aside += ".corrupt-" + Timestamp();
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
        aside = file_;
        aside += ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, ec);
    LogError("Preference file " + file_.string() + " is unreadable (" + problem + "); " +
             (ec ? "it could not be moved aside (" + ec.message() + ")"
                 : "moved aside to " + aside.string()) +
             "; starting with empty preferences");
}

bool PreferenceStore::HasKey(const std::string& key) const { return values_.contains(key); }

int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

bool PreferenceStore::SetInt(const std::string& key, int value) { return Set(key, value); }

bool PreferenceStore::SetString(const std::string& key, const std::string& value) {
    return Set(key, value);
}

bool PreferenceStore::Set(const std::string& key, std::variant<int, std::string> value) {
    auto it = values_.find(key);
    std::optional<std::variant<int, std::string>> previous;
    if (it != values_.end())
        previous = std::exchange(it->second, std::move(value));
    else
        it = values_.emplace(key, std::move(value)).first;
    const Saved saved = Persist();
    if (saved == Saved::TooLarge) {
        if (previous)
            it->second = std::move(*previous);
        else
            values_.erase(it);
    }
    return saved == Saved::Yes;
}

bool PreferenceStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return true;
    return Persist() == Saved::Yes;
}

std::string PreferenceStore::Describe(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (auto* v = std::get_if<int>(&it->second)) return std::to_string(*v);
    return std::get<std::string>(it->second);
}

PreferenceStore::Saved PreferenceStore::Persist() {
    if (file_.empty()) return Saved::Yes;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values_)
        std::visit([&, &k = key](const auto& v) { json[k] = v; }, value);
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // Invalid UTF-8 in a value is replaced rather than failing the whole write.
    const std::string text =
        json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // A file the next start would refuse to read is not written.
    if (text.size() > kMaxFileBytes) {
        LogError("Preferences could not be saved to " + file_.string() + ": they would take " +
                 std::to_string(text.size()) + " bytes, more than " + CapText() +
                 "; the last value set is dropped");
        return Saved::TooLarge;
    }
    const std::string error = WriteFileAtomic(file_, text);
    if (error.empty()) return Saved::Yes;
    LogError("Preferences could not be saved to " + file_.string() + ": " + error);
    return Saved::Failed;
}

}  // namespace engine
