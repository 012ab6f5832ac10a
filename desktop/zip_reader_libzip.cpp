#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "desktop/zip_reader_internal.h"

namespace desktop::zip_internal {

namespace {

// A libzip source over our descriptor with pread, so several threads can each have their own
// archive handle on one file without sharing a file offset. It shows the bytes from `base` on, so
// that libzip reads an archive with data in front of it as the archive it is. libzip reads its
// table of contents a few dozen bytes at a time; small reads are served from a read-ahead window.
struct FdSource {
    static constexpr std::size_t kWindow = 64 * 1024;
    int fd;
    std::uint64_t base;
    std::uint64_t size;  // from base
    std::uint64_t pos = 0;
    zip_error_t error;
    std::unique_ptr<char[]> window;
    std::uint64_t windowAt = 0;
    std::size_t windowLen = 0;
};

// A read at the source's position: small ones are served from the read-ahead window (refilled when
// they fall outside it), large ones straight from the file.
zip_int64_t ReadSource(FdSource& s, void* data, zip_uint64_t len) {
    const std::uint64_t want = std::min<std::uint64_t>(len, s.size - std::min(s.pos, s.size));
    if (want == 0) return 0;
    if (want < FdSource::kWindow) {
        if (s.pos < s.windowAt || s.pos + want > s.windowAt + s.windowLen) {
            if (!s.window) s.window.reset(new char[FdSource::kWindow]);
            const std::size_t fill = static_cast<std::size_t>(
                std::min<std::uint64_t>(FdSource::kWindow, s.size - s.pos));
            ssize_t got;
            do {
                got = pread(s.fd, s.window.get(), fill, static_cast<off_t>(s.base + s.pos));
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                zip_error_set(&s.error, ZIP_ER_READ, errno);
                return -1;
            }
            s.windowAt = s.pos;
            s.windowLen = static_cast<std::size_t>(got);
        }
        const std::uint64_t n = std::min<std::uint64_t>(want, s.windowAt + s.windowLen - s.pos);
        std::memcpy(data, s.window.get() + (s.pos - s.windowAt), n);
        s.pos += n;
        return static_cast<zip_int64_t>(n);
    }
    ssize_t n;
    do {
        n = pread(s.fd, data, want, static_cast<off_t>(s.base + s.pos));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        zip_error_set(&s.error, ZIP_ER_READ, errno);
        return -1;
    }
    s.pos += static_cast<std::uint64_t>(n);
    return n;
}

zip_int64_t FdSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<FdSource*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN: s->pos = 0; return 0;
        case ZIP_SOURCE_READ: return ReadSource(*s, data, len);
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t pos =
                zip_source_seek_compute_offset(s->pos, s->size, data, len, &s->error);
            if (pos < 0) return -1;
            s->pos = static_cast<std::uint64_t>(pos);
            return 0;
        }
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(s->pos);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t size) {
    auto* dst = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = pread(fd, dst, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dst += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

zip_t* OpenLibzip(int fd, std::uint64_t begin, std::uint64_t end, int flags, std::string& error) {
    auto* state = new FdSource{fd, begin, end - begin};
    zip_error_init(&state->error);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_function_create(FdSourceCallback, state, &err);
    if (!src) {
        zip_error_fini(&state->error);
        delete state;
        error = zip_error_strerror(&err);
        zip_error_fini(&err);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(src, flags, &err);
    if (!za) {
        error = zip_error_strerror(&err);
        zip_source_free(src);
    }
    zip_error_fini(&err);
    return za;
}

}  // namespace desktop::zip_internal
