/*
 * Streams the content of single archive entries to a caller's sink, or into a string, and checks
 * it against the entry's declared size and CRC. Read picks the path by compression method:
 * ReadDirect takes stored and deflated data from the reader's descriptor, and ReadWithLibzip
 * unpacks the rest through the cursor's own libzip handle. Both pass chunks on as they come and
 * finish their checks only at the end, so a caller must discard what it received when an
 * ImportError follows. The zlib state and the libzip handle are created on first use and kept for
 * later entries; a cursor must not outlive its reader.
 */
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "desktop/zip_reader.h"
#include "desktop/zip_reader_internal.h"

namespace desktop {

using namespace zip_internal;

namespace {

using Sink = std::function<void(const char*, std::size_t)>;

// Inflates all the input `stream` holds, through `out`, into `emit`; true once the stream has
// ended. `fail` throws with what went wrong.
bool InflateInput(z_stream& stream, char* out, std::size_t outSize, const Sink& emit,
                  const std::function<void(const std::string&)>& fail) {
    // zlib can hold back output after taking all the input, so the loop also goes on while the
    // output buffer is full. If 256 KiB of input unpacks to 600 KiB, one pass emits 512 KiB and
    // the next 88 KiB, and the space then left over ends the loop.
    bool ended = false;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = static_cast<uInt>(outSize);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR only says that no progress was possible, for example because the previous
        // pass filled the buffer exactly, so it does not count as damage.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            fail(std::string("cannot be unpacked (") + (stream.msg ? stream.msg : "damaged data") +
                 ")");
        }
        const std::size_t produced = outSize - stream.avail_out;
        if (produced > 0) emit(out, produced);
        if (rc == Z_STREAM_END) ended = true;
        if (rc == Z_BUF_ERROR && produced == 0) break;  // wants more input
    } while (!ended && (stream.avail_in > 0 || stream.avail_out == 0));
    return ended;
}

}  // namespace

struct ZipReader::Cursor::Inflater {
    static constexpr std::size_t kIn = 256 * 1024;
    static constexpr std::size_t kOut = 512 * 1024;
    z_stream stream{};
    // Set once inflateInit2 has succeeded: the destructor then knows there is a state to free, and
    // ReadDirect resets that state instead of allocating another.
    bool ready = false;
    std::unique_ptr<char[]> in{new char[kIn]};
    std::unique_ptr<char[]> out{new char[kOut]};
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

ZipReader::Cursor::Cursor(const ZipReader& reader) : reader_(reader) {}

ZipReader::Cursor::~Cursor() {
    if (archive_) zip_discard(archive_);
}

void ZipReader::Cursor::Read(const ZipEntry& entry,
                             const std::function<void(const char*, std::size_t)>& sink) {
    if (entry.method == ZIP_CM_STORE || entry.method == ZIP_CM_DEFLATE) {
        ReadDirect(entry, sink);
    } else {
        ReadWithLibzip(entry, sink);
    }
}

// The data's place and length were checked against the local header and every other entry's
// data on opening; what comes out is counted and its CRC compared, as libzip would.
void ZipReader::Cursor::ReadDirect(const ZipEntry& entry,
                                   const std::function<void(const char*, std::size_t)>& sink) {
    if (!inflater_) inflater_ = std::make_unique<Inflater>();
    Inflater& z = *inflater_;
    auto fail = [&](const std::string& what) {
        throw ImportError(reader_.EntryError(entry.name, what) + kDownloadAgain);
    };
    const bool deflated = entry.method == ZIP_CM_DEFLATE;
    if (deflated) {
        // Zip entries hold raw deflate data without a zlib header, hence the negative window bits.
        // The reset also clears what an entry that failed midway left behind.
        const int rc = z.ready ? inflateReset(&z.stream) : inflateInit2(&z.stream, -MAX_WBITS);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc != Z_OK) fail("cannot be unpacked (zlib could not start)");
        z.ready = true;
    }
    std::uint64_t offset = entry.dataOffset;
    std::uint64_t left = entry.compressedSize;
    std::uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    auto emit = [&](const char* data, std::size_t size) {
        total += size;
        // Count what really comes out: a stream that outgrows its declared size stops here.
        if (total > entry.size) fail("unpacks to more bytes than its header declares");
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
        sink(data, size);
    };
    // An empty file some tools mark as deflated without any data.
    bool ended = !deflated || (entry.compressedSize == 0 && entry.size == 0);
    // Stored data counts as ended from the start, so only a deflated stream can fail the check for
    // an early end below.
    while (left > 0 && !(deflated && ended)) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, Inflater::kIn));
        // ReadAt returns false both for a failed read and at the end of the file, and the latter
        // sets no errno; clearing it first keeps an older error out of the message.
        errno = 0;
        if (!ReadAt(reader_.fd_, offset, z.in.get(), want)) {
            fail(std::string("cannot be read (") +
                 (errno != 0 ? std::strerror(errno) : "the archive ends early") + ")");
        }
        offset += want;
        left -= want;
        if (!deflated) {
            emit(z.in.get(), want);
            continue;
        }
        z.stream.next_in = reinterpret_cast<Bytef*>(z.in.get());
        z.stream.avail_in = static_cast<uInt>(want);
        ended = InflateInput(z.stream, z.out.get(), Inflater::kOut, emit, fail);
    }
    if (!ended) fail("cannot be unpacked (its compressed data ends early)");
    if (total != entry.size) fail("unpacks to fewer bytes than its header declares");
    if (static_cast<std::uint32_t>(crc) != entry.crc)
        fail("is damaged (its checksum does not match)");
}

void ZipReader::Cursor::ReadWithLibzip(const ZipEntry& entry,
                                       const std::function<void(const char*, std::size_t)>& sink) {
    if (!archive_) {
        std::string error;
        archive_ = OpenLibzip(reader_.fd_, reader_.base_, reader_.viewSize_, ZIP_RDONLY, error);
        if (!archive_)
            throw ImportError("\"" + reader_.displayName_ + "\" cannot be read (" + error + ").");
    }
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file) {
        throw ImportError(reader_.EntryError(
            entry.name, std::string("cannot be read (") + zip_strerror(archive_) + ")"));
    }
    constexpr std::size_t kChunk = 256 * 1024;
    // One buffer serves every cursor on the thread, so a sink has to use or copy the bytes before
    // it returns.
    thread_local std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::uint64_t total = 0;
    auto fail = [&](const std::string& what) {
        zip_fclose(file);
        throw ImportError(reader_.EntryError(entry.name, what) + kDownloadAgain);
    };
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer.get(), kChunk);
        if (n < 0) {
            zip_error_t* err = zip_file_get_error(file);
            const int code = zip_error_code_zip(err);
            if (code == ZIP_ER_CRC) fail("is damaged (its checksum does not match)");
            // The error belongs to the open file, so its text is copied into the message before
            // fail closes that file.
            fail(std::string("cannot be unpacked (") + zip_error_strerror(err) + ")");
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > entry.size) fail("unpacks to more bytes than its header declares");
        try {
            sink(buffer.get(), static_cast<std::size_t>(n));
        } catch (...) {
            zip_fclose(file);  // a write that failed (a full disk) must not leave the entry open
            throw;
        }
    }
    if (total != entry.size) fail("unpacks to fewer bytes than its header declares");
    // Each failure above closes the file before throwing, so it is closed exactly once here.
    if (zip_fclose(file) != 0) {
        throw ImportError(
            reader_.EntryError(entry.name, "is damaged (its checksum does not match)") +
            kDownloadAgain);
    }
}

std::string ZipReader::Cursor::ReadAll(const ZipEntry& entry, std::uint64_t maxBytes) {
    if (entry.size > maxBytes) {
        throw ImportError(reader_.EntryError(
            entry.name, "is too large to read (" + SizeText(entry.size) + ", more than " +
                            SizeText(maxBytes) + ")." + kFixedVersion));
    }
    std::string out;
    // Read stops any entry that outgrows its declared size, so the limit checked above also bounds
    // this string.
    out.reserve(entry.size);
    Read(entry, [&](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

}  // namespace desktop
