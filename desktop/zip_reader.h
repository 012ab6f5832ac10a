// A zip archive read defensively. Opening checks the whole structure before a single byte is
// unpacked: it walks the central directory itself (libzip hides local-header offsets, and
// overlapping entries are how a zip bomb shares one compressed stream between many files),
// checks that every local header names the same entry as the directory, then opens the same
// bytes with libzip and compares what it sees (names, sizes, methods, encryption). Entries are
// decompressed with zlib (or libzip, for rarer methods) and their CRCs checked. libzip's own
// whole-archive consistency check is not used: it refuses harmless differences that common
// writers produce (a local "version needed" of 45 with a Zip64 field where the directory says 20;
// sizes kept in the local header beside a data descriptor). Extraction counts the bytes that really come out rather than
// trusting the declared sizes. Time and memory stay proportional to the central directory.
//
// What other readers read is read too, each form then checked like any other: a Unicode Path
// field's UTF-8 name (when its CRC matches the header's name), backslashes as separators in names
// made on DOS or Windows, data in front of the archive (a self-extractor), an end record faked in
// the comment, disk fields left to the zip64 record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/safe_path.h"

struct zip;

namespace desktop {

// A rejected archive or a failed step, with a message for the user.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipLimits {
    std::uint64_t maxTotalBytes = 4ull << 30;  // sum of uncompressed sizes
    std::uint64_t maxEntries = 200000;
    // An archive unpacking to more than expansionFloor bytes may be at most maxExpansion times
    // its compressed data. Real add-ons shrink 1-1.5x (textures, sounds, worlds: already
    // compressed) to about 10x (JSON); deflate reaches 1032x, which only a zip bomb gets near.
    std::uint64_t expansionFloor = 256ull << 20;
    std::uint64_t maxExpansion = 100;
};

struct ZipEntry {
    // The name used, '/'-separated: the UTF-8 name of a Unicode Path field that matches the
    // header's, and backslashes read as separators when made on Windows.
    std::string name;
    EntryPath components;     // validated path components
    std::uint64_t index = 0;  // libzip index
    std::uint64_t size = 0;   // declared uncompressed size
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;      // compression method (0 stored, 8 deflated)
    std::uint64_t dataOffset = 0;  // where its data begins, past the checked local header
    bool isDirectory = false;
    bool windowsHost = false;  // made on DOS or Windows, where '\\' separates folders
};

// Orders file names with '/' before every other character, so that a file sorts right before
// the entries inside a folder of the same name ("a" < "a/b" < "a b") and everything inside a
// folder sorts together.
bool PathLess(std::string_view a, std::string_view b);

class ZipReader {
public:
    // Validates and opens `archive`; throws ImportError with a message naming `displayName`
    // (the file as the user knows it) and the faulty entry.
    ZipReader(const std::filesystem::path& archive, std::string displayName,
              const ZipLimits& limits);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const std::string& DisplayName() const { return displayName_; }
    const std::vector<ZipEntry>& Entries() const { return entries_; }
    std::uint64_t TotalSize() const { return totalSize_; }
    // Entries whose backslashes were read as folder separators (their maker ran on Windows).
    std::size_t ConvertedNames() const { return convertedNames_; }
    // Bytes in front of the archive (a self-extractor's program, padding) that its offsets leave out.
    std::uint64_t PrefixBytes() const { return base_; }

    // Reads entries for one thread; extraction on several threads uses one each. Stored and
    // deflated entries (all that add-on tools write) are read straight from the file in large
    // pieces and inflated with zlib, as their local headers were checked on opening; any other
    // method goes through a libzip view of the same bytes, opened the first time one is needed.
    class Cursor {
    public:
        explicit Cursor(const ZipReader& reader);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        // Streams the entry's bytes to `sink` in chunks; throws ImportError on a CRC error, a
        // size that differs from the declared one, or a read error.
        void Read(const ZipEntry& entry, const std::function<void(const char*, std::size_t)>& sink);
        std::string ReadAll(const ZipEntry& entry, std::uint64_t maxBytes);

    private:
        struct Inflater;
        void ReadDirect(const ZipEntry& entry,
                        const std::function<void(const char*, std::size_t)>& sink);
        void ReadWithLibzip(const ZipEntry& entry,
                            const std::function<void(const char*, std::size_t)>& sink);

        const ZipReader& reader_;
        zip* archive_ = nullptr;
        std::unique_ptr<Inflater> inflater_;
    };

private:
    struct EndRecord;
    struct DirectoryPlace;
    struct CentralHeader;

    void ReadCentralDirectory(const ZipLimits& limits);
    std::vector<EndRecord> FindEndRecords() const;
    DirectoryPlace FindDirectory(const ZipLimits& limits);
    DirectoryPlace PlaceOf(const EndRecord& record, bool shifted, const ZipLimits& limits) const;
    CentralHeader ReadCentralHeader(const std::vector<unsigned char>& cd, std::size_t pos,
                                    std::uint64_t index) const;
    bool CheckEntry(CentralHeader& header) const;
    void AddToTotal(std::uint64_t size, const ZipLimits& limits);
    void CheckExpansion(std::uint64_t compressed, const ZipLimits& limits) const;
    void CheckWithLibzip();
    void CheckLocalHeader(ZipEntry& entry, const std::string& stored, std::uint64_t local,
                          std::uint64_t dataLimit, std::uint64_t& dataEnd) const;
    void CheckNames() const;
    std::string EntryError(const std::string& name, const std::string& what) const;

    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    // libzip sees the file from base_ (where the archive's offsets count from) to viewSize_ (the
    // end of the end record checked here), and no more.
    std::uint64_t base_ = 0;
    std::uint64_t viewSize_ = 0;
    std::size_t convertedNames_ = 0;
    std::uint64_t directoryCount_ = 0;  // entries in the directory, the archive's root among them
    std::string displayName_;
    std::vector<ZipEntry> entries_;
    std::uint64_t totalSize_ = 0;
};

}  // namespace desktop
