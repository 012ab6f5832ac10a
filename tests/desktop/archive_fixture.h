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
    std::int64_t localOffsetOf = -1;      // central entry points at another item's local header
    std::string localName;                // another name in the local header
    std::int64_t sizeOverride = -1;       // declared sizes in both headers (data reaching further)
    std::int64_t localSizeOverride = -1;  // declared sizes in the local header only
    std::uint16_t madeBy = 0x0314;        // "version made by": the host in the high byte (3 Unix)
    std::string extra;                    // extra fields, in both headers
    std::uint16_t method = 0;             // stored; with 8, `data` is a raw deflate stream
    std::int64_t unpackedSize = -1;       // declared uncompressed size, when `data` is compressed
};

// The system that made an entry, in the high byte of "version made by".
inline constexpr std::uint16_t kMadeOnDos = 0x0014, kMadeOnNtfs = 0x0A14, kMadeOnUnix = 0x0314;
// A Unicode Path extra field (0x7075) giving `utf8` as the name of an entry whose header name has
// the CRC `headerNameCrc`.
std::string UnicodePathField(std::uint32_t headerNameCrc, const std::string& utf8);
std::uint32_t Crc32(const std::string& data);

// Byte layouts of particular writers that differ from the plain one only in their headers.
enum class RawLayout {
    Plain,
    // zlib's minizip in zip64 mode, as in worlds the game exports: local headers say "version
    // needed 45" and carry the sizes in a Zip64 extra field; the directory says 20, no Zip64.
    MinizipZip64,
    // macOS Archive Utility: a data descriptor follows each entry's data, yet the local header
    // keeps the sizes (its checksum is zero).
    MacDataDescriptor,
};
// How the archive around the entries is laid out.
struct RawShape {
    std::string prefix;   // bytes in front (a self-extractor's program), left out of offsets
    std::string comment;  // the archive comment
    bool diskFieldsInZip64 = false;  // zip64 end records, the end record's disk fields 0xFFFF
};
std::string RawZip(const std::vector<RawItem>& items, RawLayout layout = RawLayout::Plain,
                   const RawShape& shape = {});

// A tree of files (relative '/'-separated path -> content) and the tools that archive one.
using Tree = std::map<std::string, std::string>;
enum class Writer {
    Libzip,
    PythonZipfile,
    PythonZip64,
    InfoZip,
    SevenZip,
    Minizip,
    MacArchiveUtility
};
struct WriterCase {
    Writer writer;
    const char* label;
};
extern const WriterCase kWriters[7];
// The archive's bytes as that writer makes them (the tools run in a scratch folder; throws when
// one is missing or fails, naming the Debian package).
std::string ArchiveOf(Writer writer, const Tree& tree);

// Every file under root (relative path -> content), folders left out.
Tree FilesUnder(const std::filesystem::path& root);
// The part of `tree` under `prefix` ("My Addon/BP/"), relative to it.
Tree Subtree(const Tree& tree, const std::string& prefix);

// A level.dat as the game writes it: an 8-byte header, then little-endian NBT with LevelName
// among other tags.
std::string LevelDat(const std::string& levelName);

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
