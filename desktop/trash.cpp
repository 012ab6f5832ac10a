/*
 * Moves a file or folder into a desktop trash by renaming it, with a .trashinfo file that records
 * where it came from and when. MoveToTrash resolves the item's parent, lets ChooseTrash pick a
 * trash on the item's own device, reserves a name there and renames last. A rename cannot cross
 * file systems, so the device number steers the whole choice. Helpers report failure as text,
 * where empty means success, and MoveToTrash puts it into the result's error.
 */
#include "desktop/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/paths.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

std::string Why(int err) { return std::strerror(err); }

// The device of a path that may not exist yet: that of its nearest existing ancestor.
std::optional<dev_t> DeviceOf(fs::path path) {
    // Climbs after any failed stat, not just a missing path. It ends with nullopt when the root,
    // or the start of a relative path, is used up; that compares unequal to every device.
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

// The mount point holding `folder` (an existing folder): the highest ancestor on its device.
fs::path TopDir(fs::path folder, dev_t device) {
    while (folder.has_relative_path()) {
        struct stat st {};
        const fs::path up = folder.parent_path();
        // With /media/usb on its own device, /media/usb/a climbs to /media/usb and stops, because
        // /media has another device. A parent that cannot be examined also ends the climb.
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = up;
    }
    return folder;
}

// A trash folder with files/ and info/, created private where missing.
std::string MakeTrash(const fs::path& trash) {
    // The order matters: mkdir makes one level, so the trash itself must come before its two
    // subfolders, and its own parent must exist already.
    for (const fs::path& dir : {trash, trash / "files", trash / "info"}) {
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + dir.string() + ": " + Why(errno);
        // EEXIST says only that something has the name. lstat does not follow links, so a link to
        // a folder is refused as well as a plain file.
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return dir.string() + " is not a folder";
    }
    return {};
}

// The trash of the device the item is on, or an error.
std::string ChooseTrash(const fs::path& parent, dev_t device, const TrashOptions& options,
                        fs::path& trash) {
    fs::path home = options.homeTrash;
    if (home.empty()) {
        const fs::path dataHome = engine::XdgDataHome();
        if (!dataHome.empty()) home = dataHome / "Trash";
    }
    // Once the home trash is on the right device its result is final: an error there is returned,
    // without trying the trash at the mount point.
    if (!home.empty() && DeviceOf(home) == device) {
        trash = home;
        // $XDG_DATA_HOME itself may not exist yet on a fresh account.
        std::error_code ec;
        // The error is ignored here because MakeTrash then fails on the missing parent and reports
        // it.
        fs::create_directories(home.parent_path(), ec);
        return MakeTrash(trash);
    }
    const fs::path top = TopDir(parent, device);
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const fs::path shared = top / ".Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        trash = shared / uid;
        // A failure falls through, and `trash` is overwritten with the per-user folder below.
        if (MakeTrash(trash).empty()) return {};
    }
    // A shared trash that is a link, not sticky or not usable is passed by, as the specification says.
    trash = top / (".Trash-" + uid);
    return MakeTrash(trash);
}

// Local time without a zone, such as 2024-05-01T09:30:00; its 19 characters fit the buffer.
std::string DeletionDate(std::time_t now) {
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// A write may take part of the text, so it goes on from `done` until all is out, then flushes. The
// descriptor stays open for the caller to close.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

}  // namespace

std::string EncodeTrashPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // Slashes stay readable, while other bytes are encoded one at a time: "/a b" becomes
        // "/a%20b". The unsigned cast matters, since isalnum is undefined for negative values.
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

TrashResult MoveToTrash(const fs::path& item, const TrashOptions& options) {
    TrashResult result;
    const std::string name = item.filename().string();
    // Returns a copy of the result as filled so far, so after a late failure `trash` may be set
    // beside the error.
    auto fail = [&](const std::string& why) {
        result.error = "cannot move " + item.string() + " to the trash: " + why;
        return result;
    };
    // A path with a trailing slash has an empty filename and is refused here too.
    if (name.empty() || name == "." || name == "..") return fail("it names no file or folder");
    std::error_code ec;
    // The parent resolved, the item itself not: a link is trashed as the link.
    const fs::path parent = fs::weakly_canonical(fs::absolute(item, ec).parent_path(), ec);
    if (ec) return fail(ec.message());
    const fs::path original = parent / name;
    struct stat st {};
    if (::lstat(original.c_str(), &st) != 0) return fail(Why(errno));
    // Renaming takes an entry out of the parent, which needs write access there. Testing now
    // avoids creating trash folders for a move that cannot succeed.
    if (::access(parent.c_str(), W_OK) != 0) {
        return fail("the folder " + parent.string() + " cannot be written (" + Why(errno) + ")");
    }

    const std::string chosen = ChooseTrash(parent, st.st_dev, options, result.trash);
    if (!chosen.empty()) return fail(chosen);
    const fs::path files = result.trash / "files";
    const fs::path info = result.trash / "info";
    struct stat trashStat {};
    // ChooseTrash compared the trash folder or an ancestor; this checks files/ itself, which may
    // be a mount of its own.
    if (::stat(files.c_str(), &trashStat) != 0 || trashStat.st_dev != st.st_dev) {
        return fail("its trash " + result.trash.string() + " is on another file system");
    }

    // The .trashinfo is made first with O_EXCL: it reserves the name against other trashers.
    const std::string text =
        "[Trash Info]\nPath=" + EncodeTrashPath(original.string()) +
        "\nDeletionDate=" + DeletionDate(options.now ? options.now : std::time(nullptr)) + "\n";
    // Slots run name, name.2, name.3 and so on up to name.9999.
    for (int n = 1; n < 10000; ++n) {
        const std::string slot = n == 1 ? name : name + "." + std::to_string(n);
        const fs::path infoPath = info / (slot + ".trashinfo");
        const int fd =
            ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail("cannot write " + infoPath.string() + ": " + Why(errno));
        }
        const fs::path target = files / slot;
        struct stat taken {};
        // rename could silently replace an existing file, so the reservation is given back and the
        // next number tried.
        if (::lstat(target.c_str(), &taken) == 0) {  // a stray file without its info
            ::close(fd);
            ::unlink(infoPath.c_str());
            continue;
        }
        const bool written = WriteAll(fd, text);
        // Saved before close and unlink, which may change errno.
        const int writeErr = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            return fail("cannot write " + infoPath.string() + ": " + Why(writeErr));
        }
        // The info file is complete and flushed before the item moves, so a trashed item has its
        // record. If the rename fails the record is removed and the item stays where it was.
        if (::rename(original.c_str(), target.c_str()) != 0) {
            const int err = errno;
            ::unlink(infoPath.c_str());
            return fail(err == EXDEV ? "its trash is on another file system" : Why(err));
        }
        result.trashed = target;
        result.info = infoPath;
        return result;
    }
    return fail("the trash has no free name for it");
}

}  // namespace desktop
