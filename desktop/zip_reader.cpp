#include "desktop/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "desktop/zip_reader_internal.h"

namespace desktop {

using namespace zip_internal;

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::size_t kEndSize = 22;
// Field offsets in the end record, the zip64 locator and the zip64 end record.
constexpr std::size_t kEndThisDisk = 4, kEndDirectoryDisk = 6, kEndCount = 10,
                      kEndDirectorySize = 12, kEndDirectoryOffset = 16, kEndCommentLength = 20;
constexpr std::size_t kZip64LocatorSize = 20, kZip64LocatorRecordOffset = 8;
constexpr std::size_t kZip64EndSize = 56, kZip64EndThisDisk = 16, kZip64EndDirectoryDisk = 20,
                      kZip64EndCount = 32, kZip64EndDirectorySize = 40,
                      kZip64EndDirectoryOffset = 48;
constexpr std::uint16_t kNoDisk = 0xFFFF;  // disk fields left to the zip64 end record
constexpr std::size_t kCentralSize = 46;
// Field offsets in a central directory header and in a local header.
constexpr std::size_t kCentralVersionMadeBy = 4, kCentralFlags = 8, kCentralMethod = 10,
                      kCentralCrc = 16, kCentralCompressedSize = 20, kCentralUncompressedSize = 24,
                      kCentralNameLength = 28, kCentralExtraLength = 30, kCentralCommentLength = 32,
                      kCentralExternalAttributes = 38, kCentralLocalOffset = 42;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14, kLocalCompressedSize = 18,
                      kLocalUncompressedSize = 22, kLocalNameLength = 26, kLocalExtraLength = 28;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
// Hosts in "version made by" whose names separate folders with '\\': MS-DOS (FAT), Windows NTFS,
// VFAT.
constexpr unsigned kHostMsDos = 0, kHostNtfs = 10, kHostVfat = 14;
constexpr std::uint32_t kSaturated32 =
    0xFFFFFFFF;  // a 32-bit field whose value is in the Zip64 field
constexpr std::uint16_t kEncryptedFlag = 0x0001;
// 268,435,456 bytes. The directory is read into memory in one piece, so this bounds that
// allocation whatever size the archive states.
constexpr std::uint64_t kMaxCentralDirectory = 256ull << 20;

// Assembles the value from single bytes, so neither alignment nor the host's byte order matters:
// 34 12 gives 0x1234. The caller must have checked that both bytes are inside its buffer.
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t U64(const unsigned char* p) {
    // The low half comes first in the file, and the high half is widened before it is shifted by
    // 32.
    return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

// The bytes an entry occupies, half-open: begin is its local header, end is one past its
// compressed data, and entry is its index in entries_.
struct Range {
    std::uint64_t begin;
    std::uint64_t end;
    std::size_t entry;
};

// The first two entries whose data overlap (earlier, later), which would unpack the same bytes
// many times over.
std::optional<std::pair<std::size_t, std::size_t>> FirstOverlap(std::vector<Range>& ranges) {
    // Once sorted by begin, comparing neighbours is enough: if a range reaches into a later one,
    // it also reaches into the one right after it. Ranges 0-100 and 100-150 only touch and pass;
    // 0-100 and 60-150 are reported. The caller's vector is left reordered.
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].begin < ranges[i - 1].end)
            return std::pair{ranges[i - 1].entry, ranges[i].entry};
    }
    return std::nullopt;
}

// What the zip64 end record says, with where it really is.
struct Zip64End {
    std::uint64_t count = 0, cdSize = 0, cdOffset = 0;
    std::uint64_t at = 0;        // in the file
    std::uint64_t statedAt = 0;  // as the locator gives it
    std::uint32_t thisDisk = 0, directoryDisk = 0;
};

// The zip64 end record that the locator before the end record at `endOffset` points to, or, for an
// archive with data in front (`shifted`), the one right before the locator; nothing when either is
// missing or out of place.
std::optional<Zip64End> ReadZip64End(int fd, std::uint64_t endOffset, bool shifted) {
    unsigned char loc[kZip64LocatorSize];
    if (endOffset < kZip64LocatorSize ||
        !ReadAt(fd, endOffset - kZip64LocatorSize, loc, kZip64LocatorSize) ||
        U32(loc) != kZip64LocatorSig) {
        return std::nullopt;
    }
    const std::uint64_t locOffset = endOffset - kZip64LocatorSize;
    Zip64End z;
    z.statedAt = U64(loc + kZip64LocatorRecordOffset);
    z.at = z.statedAt;
    if (shifted) {
        if (locOffset < kZip64EndSize) return std::nullopt;
        z.at = locOffset - kZip64EndSize;
    }
    unsigned char rec[kZip64EndSize];
    if (z.at > locOffset || locOffset - z.at < kZip64EndSize ||
        !ReadAt(fd, z.at, rec, kZip64EndSize) || U32(rec) != kZip64EndSig) {
        return std::nullopt;
    }
    z.thisDisk = U32(rec + kZip64EndThisDisk);
    z.directoryDisk = U32(rec + kZip64EndDirectoryDisk);
    z.count = U64(rec + kZip64EndCount);
    z.cdSize = U64(rec + kZip64EndDirectorySize);
    z.cdOffset = U64(rec + kZip64EndDirectoryOffset);
    return z;
}

// The UTF-8 name of a Unicode Path extra field (version 1, a CRC of the header's name, the name),
// or nothing when the field is malformed or was written for another name (a tool renamed the
// entry without updating it), in which case the header's name stands.
std::string UnicodePath(const std::string& headerName, const unsigned char* v, std::size_t len) {
    if (len <= 5 || v[0] != 1) return {};
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(headerName.data()),
                            static_cast<uInt>(headerName.size()));
    if (static_cast<std::uint32_t>(crc) != U32(v + 1)) return {};
    return std::string(reinterpret_cast<const char*>(v + 5), len - 5);
}

// Calls `visit(id, data, length)` for each extra field that fits in `extra` until it returns false.
template <class Visit>
void ForEachExtraField(const unsigned char* extra, std::size_t extraLen, Visit visit) {
    // A field is a 2-byte id, a 2-byte length and that many bytes of data. With extraLen 20, a
    // first field of length 16 fits exactly; one of length 17 ends the walk without a visit or an
    // error.
    for (std::size_t xp = 0; xp + 4 <= extraLen;) {
        const std::uint16_t id = U16(extra + xp);
        const std::size_t len = U16(extra + xp + 2);
        if (xp + 4 + len > extraLen || !visit(id, extra + xp + 4, len)) return;
        xp += 4 + len;
    }
}

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

// A file without an end record that begins like a zip was cut short; anything else is no zip.
bool StartsLikeZip(int fd, std::uint64_t fileSize) {
    unsigned char head[4] = {};
    return fileSize >= 4 && ReadAt(fd, 0, head, 4) && U32(head) == kLocalSig;
}

}  // namespace

// Byte order, except that '/' sorts before every other byte. This puts a folder's contents right
// after its own name: "a", "a/b", "a-b", where plain byte order would put "a-b" in between because
// '-' is less than '/'. CheckNames depends on it.
bool PathLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] == '/') return true;
        if (b[i] == '/') return false;
        // Compared as unsigned because char may be signed, and bytes of 0x80 and above would then
        // sort before ASCII.
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    // When one path is the beginning of the other, the shorter comes first. Equal paths give
    // false, as std::sort requires.
    return a.size() < b.size();
}

std::string ZipReader::EntryError(const std::string& name, const std::string& what) const {
    // `what` continues a sentence whose subject is the entry; a full stop is added only if it has
    // none. The text is returned rather than thrown, which lets CheckWithLibzip discard its
    // archive before it throws.
    return "\"" + displayName_ + "\" cannot be installed: the entry \"" + ShownName(name) + "\" " +
           what + (what.ends_with('.') ? "" : ".");
}

ZipReader::ZipReader(const std::filesystem::path& archive, std::string displayName,
                     const ZipLimits& limits)
    : displayName_(Printable(displayName)) {
    fd_ = open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        throw ImportError("\"" + displayName_ + "\" cannot be opened: " + std::strerror(errno) +
                          ". Check that the file exists and is readable.");
    }
    try {
        struct stat st {};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            throw ImportError("\"" + displayName_ +
                              "\" is not a regular file. Choose the add-on file itself.");
        }
        fileSize_ = static_cast<std::uint64_t>(st.st_size);
        ReadCentralDirectory(limits);
        CheckWithLibzip();
        // After libzip's reading: the names it decodes from the old DOS code page are the ones
        // compared.
        CheckNames();
    } catch (...) {
        close(fd_);
        throw;
    }
}

ZipReader::~ZipReader() {
    if (fd_ >= 0) close(fd_);
}

// A copy of the record's fixed part, since the buffer it was found in is gone when FindEndRecord
// returns.
struct ZipReader::EndRecord {
    unsigned char bytes[kEndSize];
    std::uint64_t offset;  // in the file
};

struct ZipReader::DirectoryPlace {
    std::uint64_t count;  // entries
    std::uint64_t size;
    std::uint64_t offset;  // in the file
    std::uint64_t limit;   // where the record after it begins: the directory must end before that
    std::uint64_t base;    // bytes in front of the archive, which its offsets leave out
};

struct ZipReader::CentralHeader {
    ZipEntry entry;  // name, index, sizes, checksum and method as the directory says
    std::uint16_t flags = 0;
    unsigned opsys = 0;  // the system that made the entry, which decides what `external` means
    std::uint32_t external = 0;
    std::uint64_t local = 0;     // the local header's offset
    std::size_t length = 0;      // of the whole header with its name, extra field and comment
    bool convertedName = false;  // backslashes read as separators
    std::string storedName;      // the header's name, when the name used differs
};

// Every end record whose comment fits in the file, the last first. They sit in the last 64 KiB +
// 22 bytes (a comment is at most 65535 bytes); all but one are fakes inside a comment.
std::vector<ZipReader::EndRecord> ZipReader::FindEndRecords() const {
    if (fileSize_ < kEndSize) {
        throw ImportError(StartsLikeZip(fd_, fileSize_) ? TruncatedText(displayName_)
                                                        : NotZipText(displayName_));
    }
    const std::uint64_t tail = std::min<std::uint64_t>(fileSize_, kEndSize + 0xFFFF);
    std::vector<unsigned char> buf(tail);
    if (!ReadAt(fd_, fileSize_ - tail, buf.data(), tail))
        throw ImportError(TruncatedText(displayName_));
    std::vector<EndRecord> found;
    for (std::int64_t i = static_cast<std::int64_t>(tail - kEndSize); i >= 0; --i) {
        const unsigned char* p = buf.data() + i;
        if (U32(p) == kEndSig &&
            static_cast<std::uint64_t>(i) + kEndSize + U16(p + kEndCommentLength) <= tail) {
            EndRecord& end = found.emplace_back();
            std::memcpy(end.bytes, p, kEndSize);
            end.offset = fileSize_ - tail + static_cast<std::uint64_t>(i);
        }
    }
    if (found.empty()) {
        throw ImportError(StartsLikeZip(fd_, fileSize_) ? TruncatedText(displayName_)
                                                        : NotZipText(displayName_));
    }
    return found;
}

// Where the directory is and how many entries it holds. The end records are tried from the last:
// first each with its offsets as they stand, then (for a self-extractor or an archive with
// padding in front) with the directory where it really lies, right before its end record, as
// unzip reads them. Trying the stated offsets first keeps a whole archive hidden in a comment
// from being taken for the one around it. The first record's refusal is the one told.
ZipReader::DirectoryPlace ZipReader::FindDirectory(const ZipLimits& limits) {
    const std::vector<EndRecord> records = FindEndRecords();
    std::optional<ImportError> first;
    for (const bool shifted : {false, true}) {
        for (const EndRecord& record : records) {
            try {
                const DirectoryPlace place = PlaceOf(record, shifted, limits);
                // libzip sees no further than this record, so it cannot settle on another.
                viewSize_ = record.offset + kEndSize + U16(record.bytes + kEndCommentLength);
                base_ = place.base;
                return place;
            } catch (const ImportError& e) {
                if (!first) first = e;
            }
        }
    }
    throw *first;
}

// The directory one end record (or its zip64 twin) describes, checked against the file and the
// limits before any of it is read: a central header must start where it begins.
ZipReader::DirectoryPlace ZipReader::PlaceOf(const EndRecord& record, bool shifted,
                                             const ZipLimits& limits) const {
    const std::string broken = "\"" + displayName_ + "\" ";
    const unsigned char* end = record.bytes;
    DirectoryPlace place{U16(end + kEndCount), U32(end + kEndDirectorySize),
                         U32(end + kEndDirectoryOffset), record.offset, 0};
    std::uint64_t thisDisk = U16(end + kEndThisDisk), directoryDisk = U16(end + kEndDirectoryDisk);
    std::optional<Zip64End> z64;
    if (place.count == 0xFFFF || place.size == kSaturated32 || place.offset == kSaturated32 ||
        thisDisk == kNoDisk || directoryDisk == kNoDisk) {
        z64 = ReadZip64End(fd_, record.offset, shifted);
        if (!z64 && (thisDisk != kNoDisk || directoryDisk != kNoDisk))
            throw ImportError(TruncatedText(displayName_));
    }
    if (z64) {
        place = {z64->count, z64->cdSize, z64->cdOffset, z64->at, 0};
        // Writers of 3MF-style files leave both disk fields to the zip64 record.
        if (thisDisk == kNoDisk && directoryDisk == kNoDisk) {
            thisDisk = z64->thisDisk;
            directoryDisk = z64->directoryDisk;
        }
    }
    if (thisDisk != 0 || directoryDisk != 0) {
        throw ImportError(broken +
                          "is a split (multi-part) archive, which add-ons never are. Use the "
                          "add-on file as downloaded.");
    }
    if (place.count > limits.maxEntries) {
        throw ImportError(broken + "has " + std::to_string(place.count) +
                          " entries, more than the " + std::to_string(limits.maxEntries) +
                          " allowed. It is not a usable add-on." + kFixedVersion);
    }
    if (shifted) {
        // The directory ends where the record after it begins; what its offset leaves out is the
        // data in front. A zip64 record found there must be shifted by as much.
        if (place.size > place.limit || place.limit - place.size <= place.offset)
            throw ImportError(DamagedDirectoryText(displayName_));
        place.base = place.limit - place.size - place.offset;
        place.offset += place.base;
        if (z64 && z64->at - z64->statedAt != place.base)
            throw ImportError(DamagedDirectoryText(displayName_));
    }
    if (place.offset > place.limit || place.size > place.limit - place.offset) {
        throw ImportError(TruncatedText(displayName_));
    }
    if (place.size > kMaxCentralDirectory) {
        throw ImportError(
            broken + "has a table of contents too large for an add-on. It is not a usable add-on.");
    }
    // Every directory entry takes at least its fixed part: a count the directory cannot hold is a lie.
    if (place.count > place.size / kCentralSize)
        throw ImportError(DamagedDirectoryText(displayName_));
    unsigned char sig[4];
    if (place.count > 0 && (!ReadAt(fd_, place.offset, sig, 4) || U32(sig) != kCentralSig))
        throw ImportError(DamagedDirectoryText(displayName_));
    return place;
}

// The header at `pos` as stored, with its Zip64 sizes and offset in place of the saturated fields.
ZipReader::CentralHeader ZipReader::ReadCentralHeader(const std::vector<unsigned char>& cd,
                                                      std::size_t pos, std::uint64_t index) const {
    if (pos + kCentralSize > cd.size() || U32(cd.data() + pos) != kCentralSig) {
        throw ImportError(DamagedDirectoryText(displayName_));
    }
    const unsigned char* h = cd.data() + pos;
    const std::size_t nameLen = U16(h + kCentralNameLength);
    const std::size_t extraLen = U16(h + kCentralExtraLength);
    const std::size_t commentLen = U16(h + kCentralCommentLength);
    if (pos + kCentralSize + nameLen + extraLen + commentLen > cd.size()) {
        throw ImportError(DamagedDirectoryText(displayName_));
    }
    CentralHeader header;
    ZipEntry& e = header.entry;
    e.index = index;
    e.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
    e.crc = U32(h + kCentralCrc);
    e.size = U32(h + kCentralUncompressedSize);
    e.compressedSize = U32(h + kCentralCompressedSize);
    e.method = U16(h + kCentralMethod);
    header.flags = U16(h + kCentralFlags);
    header.opsys = U16(h + kCentralVersionMadeBy) >> 8;
    header.external = U32(h + kCentralExternalAttributes);
    header.local = U32(h + kCentralLocalOffset);
    header.length = kCentralSize + nameLen + extraLen + commentLen;
    std::string unicodeName;
    // Zip64 values live in extra field 0x0001, in this order, only for the saturated fields.
    ForEachExtraField(h + kCentralSize + nameLen, extraLen,
                      [&](std::uint16_t id, const unsigned char* v, std::size_t len) {
                          if (id == kUnicodePathExtraId) unicodeName = UnicodePath(e.name, v, len);
                          if (id != kZip64ExtraId) return true;
                          std::size_t vp = 0;
                          auto take = [&](std::uint64_t& field) {
                              if (field != kSaturated32) return;
                              if (vp + 8 > len)
                                  throw ImportError(EntryError(
                                      e.name, "has damaged size fields" + kDownloadAgain));
                              field = U64(v + vp);
                              vp += 8;
                          };
                          take(e.size);
                          take(e.compressedSize);
                          take(header.local);
                          return true;
                      });
    if (!unicodeName.empty()) {
        header.storedName = e.name;
        e.name = std::move(unicodeName);
    }
    const unsigned host = U16(h + kCentralVersionMadeBy) >> 8;
    e.windowsHost = host == kHostMsDos || host == kHostNtfs || host == kHostVfat;
    if (e.windowsHost && e.name.find('\\') != std::string::npos) {
        if (header.storedName.empty()) header.storedName = e.name;
        std::replace(e.name.begin(), e.name.end(), '\\', '/');
        header.convertedName = true;
    }
    return header;
}

// What the directory alone shows wrong with an entry: its name, encryption, file type, a folder
// with data. Fills in the entry's validated path and folder flag. False for a folder entry that
// names the archive's root ("./", as tar writes it), which has nothing to unpack.
bool ZipReader::CheckEntry(CentralHeader& header) const {
    ZipEntry& e = header.entry;
    if (std::memchr(e.name.data(), 0, e.name.size())) {
        throw ImportError(EntryError(std::string(e.name.c_str()), NameText({NameFault::Nul})));
    }
    if (header.flags & kEncryptedFlag) {
        throw ImportError(EntryError(
            e.name, "is encrypted; add-ons cannot be password-protected." + kFixedVersion));
    }
    e.isDirectory = !e.name.empty() && e.name.back() == '/';
    if (header.opsys == ZIP_OPSYS_UNIX || header.opsys == ZIP_OPSYS_OS_X) {
        const std::uint32_t mode = header.external >> 16;
        const std::uint32_t type = mode & S_IFMT;
        if (type == S_IFLNK) {
            throw ImportError(
                EntryError(e.name,
                           "is a symbolic link, which add-ons never contain; it could point"
                           " outside the game's folder." +
                               kFixedVersion));
        }
        if (type != 0 && type != S_IFREG && type != S_IFDIR) {
            throw ImportError(EntryError(
                e.name, "is a special file (not a regular file or folder)." + kFixedVersion));
        }
        if (type == S_IFDIR && !e.isDirectory) {
            throw ImportError(
                EntryError(e.name, "is marked as a folder but named as a file." + kFixedVersion));
        }
    }
    if (e.isDirectory && e.size != 0) {
        throw ImportError(EntryError(e.name, "is a folder that carries data." + kFixedVersion));
    }
    if (const NameCheck check = SplitEntryName(e.name, e.components); !check.Ok()) {
        if (e.isDirectory && check.fault == NameFault::NoFile) return false;  // only "." components
        throw ImportError(EntryError(e.name, NameText(check)));
    }
    return true;
}

void ZipReader::AddToTotal(std::uint64_t size, const ZipLimits& limits) {
    // Testing size first keeps the subtraction from wrapping, and the sum is formed only when it
    // fits. With a limit of 100 and 70 so far, 30 more is accepted and 31 is not. These are
    // declared sizes; the Cursor later holds each entry to its own.
    if (size > limits.maxTotalBytes || totalSize_ > limits.maxTotalBytes - size) {
        throw ImportError("\"" + displayName_ + "\" unpacks to more than " +
                          SizeText(limits.maxTotalBytes) +
                          ", the most an add-on may take. It is not a usable add-on.");
    }
    totalSize_ += size;
}

// Declared sizes are checked before anything is unpacked; that the data really comes out as
// declared is checked while it does.
void ZipReader::CheckExpansion(std::uint64_t compressed, const ZipLimits& limits) const {
    if (totalSize_ <= limits.expansionFloor) return;
    const std::uint64_t times = totalSize_ / std::max<std::uint64_t>(compressed, 1);
    if (times <= limits.maxExpansion) return;
    throw ImportError("\"" + displayName_ + "\" would unpack to " + SizeText(totalSize_) +
                      " from " + SizeText(compressed) + " of data, " + std::to_string(times) +
                      " times as much; no add-on shrinks more than " +
                      std::to_string(limits.maxExpansion) +
                      " times in an archive, so this is a zip bomb or a damaged file. It is not a "
                      "usable add-on." +
                      kFixedVersion);
}

void ZipReader::ReadCentralDirectory(const ZipLimits& limits) {
    const DirectoryPlace place = FindDirectory(limits);
    directoryCount_ = place.count;
    std::vector<unsigned char> cd(place.size);
    if (!ReadAt(fd_, place.offset, cd.data(), place.size))
        throw ImportError(TruncatedText(displayName_));
    std::vector<Range> ranges;
    ranges.reserve(place.count);
    entries_.reserve(place.count);
    std::size_t pos = 0;
    std::uint64_t compressed = 0;
    for (std::uint64_t i = 0; i < place.count; ++i) {
        CentralHeader header = ReadCentralHeader(cd, pos, i);
        pos += header.length;
        const bool unpacked = CheckEntry(header);
        AddToTotal(header.entry.size, limits);
        if (header.convertedName) ++convertedNames_;
        compressed += std::min(header.entry.compressedSize, fileSize_);
        if (header.local > place.offset) throw ImportError(DamagedDirectoryText(displayName_));
        const std::uint64_t local = header.local + place.base;
        std::uint64_t dataEnd = 0;
        CheckLocalHeader(header.entry, header.storedName, local, place.offset, dataEnd);
        if (!unpacked) continue;
        ranges.push_back({local, dataEnd, entries_.size()});
        entries_.push_back(std::move(header.entry));
    }
    cd = {};
    CheckExpansion(compressed, limits);

    if (const auto clash = FirstOverlap(ranges)) {
        throw ImportError(
            EntryError(entries_[clash->second].name,
                       "shares its data with \"" + ShownName(entries_[clash->first].name) +
                           "\" (a trick used by zip bombs). It is not a usable add-on"));
    }
}

// The local header must name the same entry as the directory, with the same compression; its
// version, times and extra fields may differ. Its checksum and sizes must agree unless a data
// descriptor follows the data, in which case the directory's are the ones that count (writers put
// zeros there, or the sizes without the checksum).
void ZipReader::CheckLocalHeader(ZipEntry& e, const std::string& storedName, std::uint64_t local,
                                 std::uint64_t dataLimit, std::uint64_t& dataEnd) const {
    const std::string damaged =
        "points to data that is not there (the archive is damaged)." + kDownloadAgain;
    const std::string& stored = storedName.empty() ? e.name : storedName;
    std::vector<unsigned char> lh(kLocalSize + stored.size());
    if (local > dataLimit || dataLimit - local < lh.size() ||
        !ReadAt(fd_, local, lh.data(), lh.size()) || U32(lh.data()) != kLocalSig) {
        throw ImportError(EntryError(e.name, damaged));
    }
    const std::size_t nameLen = U16(lh.data() + kLocalNameLength);
    const std::size_t extraLen = U16(lh.data() + kLocalExtraLength);
    if (nameLen != stored.size() ||
        std::memcmp(lh.data() + kLocalSize, stored.data(), nameLen) != 0) {
        throw ImportError(EntryError(e.name,
                                     "is named differently inside the archive than in its table of "
                                     "contents (the archive is damaged or was tampered with)." +
                                         kFixedVersion));
    }
    if (U16(lh.data() + kLocalMethod) != e.method) {
        throw ImportError(
            EntryError(e.name,
                       "is compressed differently than its table of contents says (the "
                       "archive is damaged)." +
                           kDownloadAgain));
    }
    const std::uint64_t dataBegin = local + kLocalSize + nameLen + extraLen;
    if (dataBegin > dataLimit || e.compressedSize > dataLimit - dataBegin) {
        throw ImportError(EntryError(
            e.name, "runs past the end of the data (the archive is damaged or cut short)." +
                        kDownloadAgain));
    }
    e.dataOffset = dataBegin;
    dataEnd = dataBegin + e.compressedSize;
    if (U16(lh.data() + kLocalFlags) & kDataDescriptorFlag) return;

    std::uint64_t csize = U32(lh.data() + kLocalCompressedSize);
    std::uint64_t usize = U32(lh.data() + kLocalUncompressedSize);
    if (csize == kSaturated32 || usize == kSaturated32) {
        // A local Zip64 field holds both sizes, uncompressed first.
        std::vector<unsigned char> extra(extraLen);
        if (!ReadAt(fd_, local + kLocalSize + nameLen, extra.data(), extraLen))
            throw ImportError(EntryError(e.name, damaged));
        ForEachExtraField(extra.data(), extraLen,
                          [&](std::uint16_t id, const unsigned char* v, std::size_t len) {
                              if (id != kZip64ExtraId || len < 16) return true;
                              usize = U64(v);
                              csize = U64(v + 8);
                              return false;
                          });
    }
    if (U32(lh.data() + kLocalCrc) != e.crc || csize != e.compressedSize || usize != e.size) {
        throw ImportError(
            EntryError(e.name,
                       "has other sizes or another checksum inside the archive than in its "
                       "table of contents (the archive is damaged or was tampered with)." +
                           kFixedVersion));
    }
}

// Names are compared by their validated components, sorted once: two entries that unpack to the
// same path, or an entry inside a "folder" that is a file, are found between neighbours.
void ZipReader::CheckNames() const {
    // Sorts indices and not the entries themselves, because positions in entries_ have to keep
    // matching libzip's.
    std::vector<std::uint32_t> order(entries_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return PathLess(entries_[a].components.Joined(), entries_[b].components.Joined());
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const ZipEntry& prev = entries_[order[i - 1]];
        const ZipEntry& cur = entries_[order[i]];
        const std::string& p = prev.components.Joined();
        const std::string& c = cur.components.Joined();
        if (p == c)
            throw ImportError(
                EntryError(cur.name, "appears twice in the archive." + kFixedVersion));
        // The length test guards the index, and the '/' keeps "pack" from matching "pack2/x". Only
        // the first entry inside such a file need be its neighbour, as one find is enough to
        // throw.
        if (!prev.isDirectory && c.size() > p.size() && c[p.size()] == '/' && c.starts_with(p)) {
            throw ImportError(EntryError(cur.name, "lies inside \"" + ShownName(p) +
                                                       "\", which is a file." + kFixedVersion));
        }
    }
}

void ZipReader::CheckWithLibzip() {
    std::string error;
    zip_t* za = OpenLibzip(fd_, base_, viewSize_, ZIP_RDONLY, error);
    if (!za) {
        throw ImportError("\"" + displayName_ + "\" is damaged (" + error + ")." + kDownloadAgain);
    }
    std::string problem;
    if (static_cast<std::uint64_t>(zip_get_num_entries(za, 0)) != directoryCount_) {
        problem =
            "\"" + displayName_ + "\" has an inconsistent table of contents." + kDownloadAgain;
    }
    for (std::size_t i = 0; problem.empty() && i < entries_.size(); ++i) {
        auto& e = entries_[i];
        zip_stat_t st;
        // libzip takes a Unicode Path field's name as the raw one; separators it leaves alone.
        const char* raw = zip_get_name(za, e.index, ZIP_FL_ENC_RAW);
        std::string rawName = raw ? raw : "";
        if (e.windowsHost) std::replace(rawName.begin(), rawName.end(), '\\', '/');
        if (!raw || e.name != rawName || zip_stat_index(za, e.index, 0, &st) != 0) {
            problem = EntryError(
                e.name, "does not match the archive's table of contents." + kDownloadAgain);
            break;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            problem = EntryError(
                e.name, "is encrypted; add-ons cannot be password-protected." + kFixedVersion);
        } else if (!e.isDirectory && !zip_compression_method_supported(st.comp_method, 0)) {
            problem = EntryError(
                e.name,
                "uses a compression method this installer does not know. Make the archive "
                "again with ordinary (deflate) compression, or ask its author to");
        } else if (st.size != e.size || st.comp_size != e.compressedSize ||
                   st.comp_method != e.method || ((st.valid & ZIP_STAT_CRC) && st.crc != e.crc)) {
            problem =
                EntryError(e.name, "has sizes that do not match the archive's table of contents." +
                                       kDownloadAgain);
        }
        // Names not flagged UTF-8 are in the old DOS code page; libzip converts them.
        std::string decoded = zip_get_name(za, e.index, 0) ? zip_get_name(za, e.index, 0) : "";
        if (e.windowsHost) std::replace(decoded.begin(), decoded.end(), '\\', '/');
        if (problem.empty() && !decoded.empty() && e.name != decoded) {
            EntryPath components;
            if (const NameCheck check = SplitEntryName(decoded, components); !check.Ok()) {
                problem = EntryError(decoded, NameText(check));
            } else {
                e.components = std::move(components);
            }
        }
    }
    zip_discard(za);
    if (!problem.empty()) throw ImportError(problem);
}

}  // namespace desktop
