// Test archives: well-formed ones built with libzip, hostile ones written byte by byte, and a
// snapshot of a folder tree to show that a rejected import changed nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace desktop_test {

struct ZipItem {
    std::string name;
    std::string data;
    bool directory = false;
    std::uint32_t unixMode = 0;  // 0: a plain file or folder
    bool store = false;          // no compression
};

// Writes a zip with libzip; throws on failure.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipItem>& items);
std::string ZipBytes(const std::vector<ZipItem>& items);

// Raw stored entries, written by hand so that every field can lie.
struct RawItem {
    std::string name;
    std::string data;
    std::uint16_t flags = 0;
    std::int64_t crcOverride = -1;
    std::int64_t localOffsetOf = -1;  // central entry points at another item's local header
};
std::string RawZip(const std::vector<RawItem>& items);

std::string Manifest(const std::string& name, const std::string& uuid, const std::string& version,
                     const std::string& moduleType = "resources", int formatVersion = 2);

void WriteFile(const std::filesystem::path& path, const std::string& data);
std::string ReadFile(const std::filesystem::path& path);

// Every path under root (relative) with its size and a hash of its content ("<dir>" for folders).
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// A fresh folder under the system temp folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace desktop_test
