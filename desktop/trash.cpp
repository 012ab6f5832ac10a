#include "desktop/trash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "desktop/safe_path.h"
#include "engine/paths.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

std::string Why(int err) { return std::strerror(err); }

// Where a path lies: its file system's device and the mount it is reached through. A bind mount
// has the device of its source but is a mount of its own, and rename() never crosses mounts.
struct Place {
    dev_t device = 0;
    std::optional<std::uint64_t> mount;  // unknown on kernels without it

    bool SameMount(const Place& other) const {
        return device == other.device && (!mount || !other.mount || *mount == *other.mount);
    }
};

std::optional<Place> PlaceOf(const fs::path& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &sx) != 0) return std::nullopt;
    Place place;
    place.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (sx.stx_mask & STATX_MNT_ID) place.mount = sx.stx_mnt_id;
    return place;
}

// The place of a path that may not exist yet: that of its nearest existing ancestor.
std::optional<Place> NearestPlaceOf(fs::path path) {
    for (;;) {
        if (auto place = PlaceOf(path)) return place;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

// The mount point holding `folder` (an existing folder): its highest ancestor on the same mount.
fs::path TopDir(fs::path folder, const Place& place) {
    while (folder.has_relative_path()) {
        const fs::path up = folder.parent_path();
        const auto upPlace = PlaceOf(up);
        if (!upPlace || !upPlace->SameMount(place)) break;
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
std::string ChooseTrash(const fs::path& parent, const Place& place, const TrashOptions& options,
                        fs::path& trash) {
    fs::path home = options.homeTrash;
    if (home.empty()) {
        const fs::path dataHome = engine::XdgDataHome();
        if (!dataHome.empty()) home = dataHome / "Trash";
    }
    const auto homePlace = home.empty() ? std::nullopt : NearestPlaceOf(home);
    if (homePlace && homePlace->SameMount(place)) {
        trash = home;
        // $XDG_DATA_HOME itself may not exist yet on a fresh account.
        std::error_code ec;
        fs::create_directories(home.parent_path(), ec);
        return MakeTrash(trash);
    }
    const fs::path top = TopDir(parent, place);
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const fs::path shared = top / ".Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        trash = shared / uid;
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

namespace {

// The name in the trash: the item's own with ".N" for the Nth of one name, cut on a character
// boundary where NAME.trashinfo would pass NAME_MAX, as file managers do (Path= keeps it whole).
std::string SlotName(const std::string& name, int n) {
    const std::string suffix = n == 1 ? "" : "." + std::to_string(n);
    const std::size_t limit = NAME_MAX - std::strlen(".trashinfo") - suffix.size();
    std::string_view kept = Utf8Prefix(name, limit);
    if (kept.empty()) kept = std::string_view(name).substr(0, limit);  // not UTF-8 at all
    return std::string(kept) + suffix;
}

// An info file whose item never reached files/ (a removal killed between the two steps) and that
// records this same path: its slot is taken again rather than left taken for ever.
bool LeftByAnInterruptedRemoval(const fs::path& info, const fs::path& target,
                                const std::string& pathLine) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT) return false;
    const int fd = ::open(info.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    std::string text(8192, '\0');
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n <= 0) return false;
    text.resize(static_cast<std::size_t>(n));
    return text.find("\n" + pathLine + "\n") != std::string::npos;
}

enum class Slot { Taken, Used, Failed };

// Tries one slot: reserves its .trashinfo (O_EXCL, so other trashers keep theirs), writes it and
// renames the item in. Nothing is left behind when it fails.
Slot TrySlot(const fs::path& original, const fs::path& infoPath, const fs::path& target,
             const std::string& text, const TrashOptions& options, std::string& why) {
    const int fd =
        ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return Slot::Taken;
        why = "cannot write " + infoPath.string() + ": " + Why(errno);
        return Slot::Failed;
    }
    struct stat taken {};
    if (::lstat(target.c_str(), &taken) == 0) {  // a stray file without its info
        ::close(fd);
        ::unlink(infoPath.c_str());
        return Slot::Taken;
    }
    const bool written = WriteAll(fd, text);
    const int writeErr = errno;
    ::close(fd);
    if (!written) {
        ::unlink(infoPath.c_str());
        why = "cannot write " + infoPath.string() + ": " + Why(writeErr);
        return Slot::Failed;
    }
    if (options.checkpoint) options.checkpoint("info written");
    if (::rename(original.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(infoPath.c_str());
        why = err == EXDEV ? "its trash is on another file system" : Why(err);
        return Slot::Failed;
    }
    if (options.checkpoint) options.checkpoint("moved");
    return Slot::Used;
}

}  // namespace

TrashResult MoveToTrash(const fs::path& item, const TrashOptions& options) {
    TrashResult result;
    const std::string name = item.filename().string();
    auto fail = [&](const std::string& why) {
        result.error = "cannot move " + item.string() + " to the trash: " + why;
        return result;
    };
    if (name.empty() || name == "." || name == "..") return fail("it names no file or folder");
    std::error_code ec;
    // The parent resolved, the item itself not: a link is trashed as the link.
    const fs::path parent = fs::weakly_canonical(fs::absolute(item, ec).parent_path(), ec);
    if (ec) return fail(ec.message());
    const fs::path original = parent / name;
    struct stat st {};
    if (::lstat(original.c_str(), &st) != 0) return fail(Why(errno));
    if (::access(parent.c_str(), W_OK) != 0) {
        return fail("the folder " + parent.string() + " cannot be written (" + Why(errno) + ")");
    }
    const auto place = PlaceOf(parent);
    if (!place) return fail(Why(errno));

    const std::string chosen = ChooseTrash(parent, *place, options, result.trash);
    if (!chosen.empty()) return fail(chosen);
    const fs::path files = result.trash / "files";
    const fs::path info = result.trash / "info";
    struct stat trashStat {};
    if (::stat(files.c_str(), &trashStat) != 0 || trashStat.st_dev != st.st_dev) {
        return fail("its trash " + result.trash.string() + " is on another file system");
    }

    const std::string pathLine = "Path=" + EncodeTrashPath(original.string());
    const std::string text = "[Trash Info]\n" + pathLine + "\nDeletionDate=" +
                             DeletionDate(options.now ? options.now : std::time(nullptr)) + "\n";
    bool retried = false;
    for (int n = 1; n < 10000; ++n) {
        const std::string slot = SlotName(name, n);
        const fs::path infoPath = info / (slot + ".trashinfo");
        const fs::path target = files / slot;
        std::string why;
        const Slot tried = TrySlot(original, infoPath, target, text, options, why);
        if (tried == Slot::Failed) return fail(why);
        if (tried == Slot::Used) {
            result.trashed = target;
            result.info = infoPath;
            return result;
        }
        if (!retried && LeftByAnInterruptedRemoval(infoPath, target, pathLine)) {
            retried = true;
            ::unlink(infoPath.c_str());
            --n;
        }
    }
    return fail("the trash has no free name for it");
}

}  // namespace desktop
