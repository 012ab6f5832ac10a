/*
 * Turns the folders of a games directory into InstalledEntry values and answers questions about
 * them: what a name refers to, how an archive compares, and what removing a pack takes.
 * ListInstalled opens the root, then each kind folder, and hands every pack to ReadEntry. That
 * walks the pack's files once through SizeWalker, noting the known top-level names on the way, and
 * ReadNamed then turns those names into a title, version, icon or problem. Files are opened
 * relative to descriptors already held, so one pack is read from one folder even if its path
 * changes meanwhile. ListSettled and RemoveInstalled put a SettledGames around this, and its lock
 * must live until their work is done.
 */
#include "desktop/installed_content.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "desktop/addon_importer.h"
#include "desktop/import_lock.h"
#include "desktop/safe_path.h"
#include "desktop/world_packs.h"
#include "desktop/zip_reader.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// 1 << 20 is 1,048,576 bytes. Besides a pack's manifest it bounds levelname.txt, level.dat and the
// manifests inside archives, so a huge file is turned down before any memory is set aside for it.
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kMaxLangBytes = 4 << 20;
// The order here is the order in which kinds are listed, and so the order in which onEntry
// receives them.
constexpr std::array kKinds = {PackKind::Resource, PackKind::Behavior, PackKind::Skin,
                               PackKind::WorldTemplate, PackKind::World};

// A descriptor closed with its scope.
class Fd {
public:
    // Takes ownership of the descriptor. A negative value stands for none, so the result of a
    // failed open can be passed straight in and tested with ok().
    explicit Fd(int fd = -1) : fd_(fd) {}
    // A copy would close the same number twice, and by the second close that number may belong to
    // another open file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// Returns a bare descriptor that the caller must close, or -1. O_DIRECTORY makes the open fail on
// anything but a folder, and without followLink a symbolic link as the last part of the name fails
// too.
int OpenDirAt(int parent, const char* name, bool followLink) {
    return ::openat(parent, name,
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// A small file beside an open folder, or nothing when it is missing, not a file or too large.
// The type is looked at before the open: opening a device node can have effects of its own.
std::optional<std::string> ReadAt(int dir, const char* name, std::size_t maxBytes) {
    struct stat named {};
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return std::nullopt;
    // O_NONBLOCK keeps the open from hanging should a pipe have taken the name since the check
    // above, and O_NOFOLLOW refuses a link that did.
    Fd fd(::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.ok()) return std::nullopt;
    // Asked again of the open descriptor, because the name may have come to mean another file
    // between the two calls. Type and size now belong to what will really be read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so it goes on until the size is reached. A
    // file that shrank meanwhile ends the loop with n == 0, and the text is then cut to what
    // arrived.
    while (done < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

// Sums what du counts below an open folder: every entry's allocated blocks, hard-linked files once
// per listing, symbolic links as themselves. One fstatat per entry, by name relative to the folder.
class SizeWalker {
public:
    explicit SizeWalker(const std::atomic<bool>* cancel) : cancel_(cancel) {}

    std::uint64_t Count(const struct stat& st) {
        // Folders are left out of the link check because their link count commonly includes their
        // subfolders. For a file with several links the first sight of its device and inode pair
        // counts, and later ones add 0.
        if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 && !seen_.emplace(st.st_dev, st.st_ino).second)
            return 0;
        // st_blocks is in units of 512 bytes whatever the file system's own block size: a one-byte
        // file that occupies 8 blocks counts as 4096.
        return static_cast<std::uint64_t>(st.st_blocks) * 512;
    }

    using OnTop = std::function<void(const char*, const struct stat&)>;

    // Takes ownership of `fd`. `onTop`, when given, sees each name of the top folder with its status.
    std::uint64_t Below(int fd, const OnTop* onTop) {
        // On success the stream owns fd and closedir closes it; on failure fd is still ours and is
        // closed here. Either way the caller must not use it again.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return 0;
        }
        std::uint64_t total = 0;
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            struct stat st {};
            // Links are not followed, so a link to a folder counts as itself and is not entered
            // below. That also keeps a link pointing back up the tree from causing endless
            // recursion.
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            total += Count(st);
            if (onTop) (*onTop)(name, st);
            // After a cancel no further folder is entered, but the names of the current one are
            // still added up. An entry being read at that moment is therefore delivered with a
            // size that may be too small.
            if (S_ISDIR(st.st_mode) && !Cancelled()) {
                const int child = OpenDirAt(::dirfd(dir), name, false);
                // Subfolders get no onTop: a manifest.json deeper in the pack must not pass for
                // the pack's own. Each level keeps its folder open while those below are read.
                if (child >= 0) total += Below(child, nullptr);
            }
        }
        ::closedir(dir);
        return total;
    }

    bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* cancel_;
    // Lives as long as the walker, which ListInstalled shares among all packs. A file hard-linked
    // into two packs is thus counted in the one listed first only.
    std::set<std::pair<dev_t, ino_t>> seen_;
};

std::string FirstLine(std::string text) {
    // A UTF-8 byte order mark would otherwise become an unseen part of the name.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

// The shown name of a manifest name that is a text key, from the pack's texts/ folder.
std::string ResolveName(int packDir, bool hasTexts, const std::string& name,
                        const ListOptions& options) {
    if (hasTexts) {
        Fd texts(OpenDirAt(packDir, "texts", false));
        if (texts.ok()) {
            std::vector<std::string> languages = options.languages;
            // en_US goes last, so it is used only when none of the wanted languages has a value.
            // If it has none either, the key itself is returned as the name.
            languages.push_back("en_US");
            for (const auto& language : languages) {
                // The language becomes part of a file name, and a '/' in it could lead out of the
                // texts folder.
                if (language.empty() || language.find('/') != std::string::npos) continue;
                const auto lang = ReadAt(texts.get(), (language + ".lang").c_str(), kMaxLangBytes);
                if (!lang) continue;
                // An empty translation counts as missing, so the next language gets its turn.
                if (auto value = LangValue(*lang, name); value && !value->empty()) return *value;
            }
        }
    }
    return name;
}

// Which of the names that matter stand directly in the pack's folder. With sizes on, the walk
// fills this in; without sizes it holds assumptions that the readers below must check for
// themselves.
struct TopNames {
    bool manifest = false, texts = false, packIcon = false, worldIcon = false, worldIconPng = false,
         levelName = false, levelDat = false;
};

InstalledEntry ReadNamed(const Fd& keep, const TopNames& top, InstalledEntry& entry,
                         const ListOptions& options);

// `own` is the status of the name itself, so for a linked pack it is the link's own size that is
// added to that of the files behind it. Whatever goes wrong, an entry comes back, with the folder
// as its name and the problem set.
InstalledEntry ReadEntry(int kindDir, PackKind kind, const std::string& folder,
                         const struct stat& own, const fs::path& kindPath,
                         const ListOptions& options, SizeWalker& walker) {
    InstalledEntry entry;
    entry.kind = kind;
    entry.folder = folder;
    entry.path = kindPath / folder;
    entry.name = folder;
    entry.sizeOnDisk = walker.Count(own);
    // A linked pack folder is read through its link, as the game reads it.
    const int fd = OpenDirAt(kindDir, folder.c_str(), true);
    if (fd < 0) {
        entry.problem = "cannot be read";
        return entry;
    }
    // Below takes fd and closes it, yet the manifest and names are read after the walk. The
    // duplicate keeps the same folder open for them; should dup fail, ReadNamed reports the pack
    // as unreadable.
    Fd keep(::dup(fd));
    TopNames top;
    if (!options.sizes) {
        ::close(fd);
        entry.sizeOnDisk = 0;
        // Tried by name instead of found by the walk.
        top.manifest = top.texts = top.levelName = top.levelDat = true;
        return ReadNamed(keep, top, entry, options);
    }
    const SizeWalker::OnTop onTop = [&](const char* name, const struct stat& st) {
        const std::string_view n = name;
        const bool file = S_ISREG(st.st_mode);
        // Noted whatever its type, so that a folder or link of this name is reported as a manifest
        // that cannot be read, not as a missing one.
        if (n == "manifest.json")
            top.manifest = true;
        else if (n == "texts")
            top.texts = S_ISDIR(st.st_mode);
        else if (n == "pack_icon.png")
            top.packIcon = file;
        else if (n == "world_icon.jpeg")
            top.worldIcon = file;
        else if (n == "world_icon.png")
            top.worldIconPng = file;
        else if (n == "levelname.txt")
            top.levelName = file;
        else if (n == "level.dat")
            top.levelDat = file;
    };
    entry.sizeOnDisk += walker.Below(fd, &onTop);
    return ReadNamed(keep, top, entry, options);
}

// The picture the game shows: a world's (or template's) world_icon, JPEG or PNG, else the
// pack_icon.
void PickIcon(const TopNames& top, InstalledEntry& entry) {
    // A world or template with neither world_icon falls through to pack_icon.png. In a listing
    // without sizes none of the icon flags is set, so the icon stays empty.
    const bool worldLike = entry.kind == PackKind::World || entry.kind == PackKind::WorldTemplate;
    if (worldLike && top.worldIcon)
        entry.icon = entry.path / "world_icon.jpeg";
    else if (worldLike && top.worldIconPng)
        entry.icon = entry.path / "world_icon.png";
    else if (top.packIcon)
        entry.icon = entry.path / "pack_icon.png";
}

void ReadWorld(const Fd& keep, const TopNames& top, InstalledEntry& entry,
               const ListOptions& options) {
    std::string shown;
    if (top.levelName)
        if (auto text = ReadAt(keep.get(), "levelname.txt", kMaxManifestBytes))
            shown = StripFormattingCodes(FirstLine(*text));
    // Without levelname.txt the game shows the name level.dat holds.
    if (shown.empty() && top.levelDat)
        if (auto data = ReadAt(keep.get(), "level.dat", kMaxManifestBytes))
            shown = StripFormattingCodes(LevelNameFromLevelDat(*data));
    // With no usable name in either file the entry keeps the folder name that ReadEntry gave it.
    if (!shown.empty()) entry.name = shown;
    // Without sizes levelDat was only assumed, so the file's presence is tested here. A world
    // without it keeps the name found above and is marked broken.
    if (!top.levelDat || (!options.sizes && ::faccessat(keep.get(), "level.dat", F_OK, 0) != 0))
        entry.problem = "no level.dat";
}

void ReadPackManifest(const Fd& keep, const TopNames& top, InstalledEntry& entry,
                      const ListOptions& options) {
    if (!top.manifest) {
        entry.problem = "no manifest.json";
        return;
    }
    const auto text = ReadAt(keep.get(), "manifest.json", kMaxManifestBytes);
    // Without sizes the manifest was assumed to be there. When reading fails, this tells a missing
    // file from one that is there but is too large, not a regular file or cannot be opened.
    if (!text && !options.sizes &&
        ::faccessat(keep.get(), "manifest.json", F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.problem = "no manifest.json";
        return;
    }
    if (!text) {
        entry.problem = "manifest.json cannot be read";
        return;
    }
    try {
        const PackManifest manifest = ParseManifest(*text, "manifest.json");
        entry.uuid = manifest.uuid;
        entry.version = manifest.version;
        const std::string shown =
            StripFormattingCodes(ResolveName(keep.get(), top.texts, manifest.name, options));
        // A name made only of formatting codes or blanks comes out empty, and the folder name is
        // kept instead.
        if (!shown.empty()) entry.name = shown;
    } catch (const ImportError& e) {
        // The first sentence: what follows is advice for an archive about to be imported.
        const std::string what = e.what();
        // For example "Bad manifest. Pack it again." is shown as "Bad manifest", while a message
        // without ". " is shown whole.
        const std::size_t stop = what.find(". ");
        entry.problem = stop == std::string::npos ? what : what.substr(0, stop);
        // Still found by its uuid when the rest is what fails.
        entry.uuid = ReadInstalledUuid(*text);
    }
}

InstalledEntry ReadNamed(const Fd& keep, const TopNames& top, InstalledEntry& entry,
                         const ListOptions& options) {
    // Comes first because everything below reads through `keep`.
    if (!keep.ok()) {
        entry.problem = "cannot be read";
        return entry;
    }
    PickIcon(top, entry);
    if (entry.kind == PackKind::World)
        ReadWorld(keep, top, entry, options);
    else
        ReadPackManifest(keep, top, entry, options);
    return entry;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

void ListInstalled(const fs::path& games, const ListOptions& options,
                   const std::function<void(InstalledEntry)>& onEntry) {
    // A games folder that cannot be opened gives no entries and no error. Callers that need to say
    // why ask SettledGames.
    Fd root(::open(games.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.ok()) return;
    SizeWalker walker(options.cancel);
    for (const PackKind kind : kKinds) {
        Fd kindDir(OpenDirAt(root.get(), PackFolder(kind), true));
        if (!kindDir.ok()) continue;
        // Names first, so that packs come in a stable order whatever the directory's order.
        std::vector<std::pair<std::string, struct stat>> packs;
        {
            // closedir closes the descriptor its stream was made from, so the stream gets a
            // duplicate and kindDir stays open for the stat calls and for ReadEntry.
            DIR* dir = ::fdopendir(::dup(kindDir.get()));
            if (!dir) continue;
            while (const dirent* e = ::readdir(dir)) {
                // Hidden names are the importer's swap and scratch folders, never packs.
                if (e->d_name[0] == '.') continue;
                struct stat st {};
                if (::fstatat(kindDir.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISLNK(st.st_mode)) {
                    // A link is taken as a pack only if it leads to a folder, so dangling links
                    // and links to files are left out. What is stored is still the link's own
                    // status, which ReadEntry counts.
                    struct stat target {};
                    if (::fstatat(kindDir.get(), e->d_name, &target, 0) != 0 ||
                        !S_ISDIR(target.st_mode))
                        continue;
                } else if (!S_ISDIR(st.st_mode)) {
                    continue;
                }
                packs.emplace_back(e->d_name, st);
            }
            ::closedir(dir);
        }
        std::sort(packs.begin(), packs.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const fs::path kindPath = games / PackFolder(kind);
        for (const auto& [folder, st] : packs) {
            // Looked at between packs: after a cancel no further pack is begun, and those already
            // handed out stay valid.
            if (walker.Cancelled()) return;
            onEntry(ReadEntry(kindDir.get(), kind, folder, st, kindPath, options, walker));
        }
    }
}

std::vector<InstalledEntry> ListInstalled(const fs::path& games, const ListOptions& options) {
    std::vector<InstalledEntry> entries;
    ListInstalled(games, options, [&](InstalledEntry e) { entries.push_back(std::move(e)); });
    return entries;
}

InstallState StateOf(const std::vector<InstalledEntry>& installed, std::string_view uuid,
                     const PackVersion& packaged) {
    // The entries hold their uuids in lower case, so only the wanted one is converted. An empty
    // one must match nothing, or it would match every world and every pack whose uuid is unknown.
    const std::string wanted = Lower(uuid);
    InstallState state = InstallState::NotInstalled;
    for (const auto& entry : installed) {
        if (wanted.empty() || entry.uuid != wanted) continue;
        // A broken copy has no version to compare: installing again mends it.
        if (entry.Broken() || entry.version.text.empty() || entry.version.Compare(packaged) < 0) {
            // Update is set only over NotInstalled, so one copy that is new enough decides
            // whatever the order. With copies 1.0.0 and 1.2.0 against a packaged 1.1.0, the first
            // gives Update and the second turns it into Installed; seen the other way round, it
            // stays Installed.
            if (state == InstallState::NotInstalled) state = InstallState::Update;
        } else {
            state = InstallState::Installed;
        }
    }
    return state;
}

std::vector<std::pair<std::string, PackVersion>> ArchivePacks(const fs::path& archive) {
    std::vector<std::pair<std::string, PackVersion>> packs;
    int error = 0;
    zip_t* zip = ::zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip) return packs;
    const zip_int64_t count = ::zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = ::zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        const std::string_view path = name;
        if (path != "manifest.json" && !path.ends_with("/manifest.json")) continue;
        zip_stat_t st;
        // The size field may only be read when its valid bit is set. The limit is applied before
        // the text is allocated, since the size is whatever the archive declares.
        if (::zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxManifestBytes)
            continue;
        zip_file_t* file = ::zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        std::string text(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t read = ::zip_fread(file, text.data(), st.size);
        ::zip_fclose(file);
        // A failed read returns -1 and a damaged entry may give fewer bytes; both are passed over,
        // so only complete manifests are parsed.
        if (read != static_cast<zip_int64_t>(st.size)) continue;
        try {
            // path.data() ends in a zero byte, as the view covers the whole C string from
            // zip_get_name. That string belongs to the archive, which stays open until after the
            // loop.
            const PackManifest manifest = ParseManifest(text, path.data());
            packs.emplace_back(manifest.uuid, manifest.version);
        } catch (const ImportError&) {
            // The importer says why at install time; here it is only not counted.
        }
    }
    ::zip_discard(zip);
    return packs;
}

InstallState ArchiveState(const std::vector<InstalledEntry>& installed, const fs::path& archive) {
    const auto packs = ArchivePacks(archive);
    // Needed before the loop: with no packs `all` would stay true, and an archive that cannot be
    // read would pass for installed.
    if (packs.empty()) return InstallState::NotInstalled;
    bool all = true;
    for (const auto& [uuid, version] : packs) {
        const InstallState state = StateOf(installed, uuid, version);
        // One outdated pack decides at once, even when others of the archive are missing. With no
        // outdated pack, one Installed and one missing give NotInstalled, so the archive is
        // offered for installing.
        if (state == InstallState::Update) return InstallState::Update;
        all = all && state == InstallState::Installed;
    }
    return all ? InstallState::Installed : InstallState::NotInstalled;
}

std::vector<InstalledEntry> MatchInstalled(const std::vector<InstalledEntry>& installed,
                                           std::string_view what) {
    // As a shell completes a folder: "resource_packs/Caves/".
    while (what.size() > 1 && what.back() == '/') what.remove_suffix(1);
    if (what.empty()) return {};
    // Stays empty when `what` does not have the form of a uuid, and the test in the loop then
    // skips uuids, so worlds with their empty uuid are not matched by it.
    const std::string uuid = IsPackUuid(what) ? Lower(what) : std::string();
    const auto names = [&](const std::string& name) {
        return what == name || what == Printable(name);
    };
    // Each entry goes into the first list it fits, and only the strongest non-empty list is
    // returned. "Caves" finds the folders of that name in every kind, while "resource_packs/Caves"
    // finds just the one, even if another pack's folder would fit a weaker rule.
    std::vector<InstalledEntry> byPath, byUuid, byFolder;
    for (const auto& entry : installed) {
        if (names(std::string(PackFolder(entry.kind)) + "/" + entry.folder))
            byPath.push_back(entry);
        else if (!uuid.empty() && entry.uuid == uuid)
            byUuid.push_back(entry);
        else if (names(entry.folder))
            byFolder.push_back(entry);
    }
    return !byPath.empty() ? byPath : !byUuid.empty() ? byUuid : byFolder;
}

std::optional<InstalledEntry> FindInstalled(const std::vector<InstalledEntry>& installed,
                                            std::string_view what, bool* ambiguous) {
    auto matches = MatchInstalled(installed, what);
    // False when nothing matched, so with the empty result a caller can tell an unknown name from
    // one that fits several entries.
    if (ambiguous) *ambiguous = matches.size() > 1;
    if (matches.size() != 1) return std::nullopt;
    return std::move(matches.front());
}

namespace {

// Waits for the lock until `cancel` is set. flock cannot be interrupted from another thread, so
// the wait is a poll, and only for readers that may be cancelled.
int LockUnlessCancelled(int fd, const std::atomic<bool>& cancel) {
    for (;;) {
        // Tried before cancel is looked at, so a free lock is taken even when cancel is already
        // set.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK) return -1;
        if (cancel.load(std::memory_order_relaxed)) {
            // Without this errno would still hold EWOULDBLOCK from the last try, and a cancelled
            // wait would look like a lock that is merely busy.
            errno = ECANCELED;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

SettledGames::SettledGames(const fs::path& games, bool wait, const std::atomic<bool>* cancel) {
    std::error_code ec;
    if (!fs::is_directory(games, ec)) {
        lockError_ = "there is no games folder at " + games.string();
        return;
    }
    try {
        // Stays empty for a plain wait, which leaves the way of locking to ImportLock. The two
        // other cases replace it with a single try or with the poll above.
        ImportLock::LockCall lockCall;
        if (!wait)
            lockCall = [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); };
        else if (cancel)
            lockCall = [cancel](int fd) { return LockUnlessCancelled(fd, *cancel); };
        lock_ = std::make_unique<ImportLock>(games, lockCall);
        leftovers_ = AddonImporter::RecoverLeftovers(games, *lock_);
    } catch (const std::exception& e) {
        // lock_ tells which step threw. Without it the lock was not had, and LockError says so;
        // with it only the settling failed, so the lock is kept and the message becomes a warning.
        if (!lock_)
            lockError_ = e.what();
        else
            leftovers_.warnings.push_back(e.what());
    }
}

SettledGames::~SettledGames() = default;

LeftoverReport ListSettled(const fs::path& games, const ListOptions& options,
                           const std::function<void(InstalledEntry)>& onEntry) {
    // Declared first and destroyed last, so the lock is held until the listing has delivered its
    // final entry, including the time spent in onEntry.
    const SettledGames settled(games, true, options.cancel);
    LeftoverReport report = settled.Leftovers();
    // Without the lock the listing still goes ahead, with a warning added. A games folder that
    // does not exist brings no warning, as there is nothing in it to settle.
    if (!settled.Locked() && !settled.LockError().empty() && fs::exists(games))
        report.warnings.push_back("what earlier imports left was not settled: " +
                                  settled.LockError());
    ListInstalled(games, options, onEntry);
    return report;
}

namespace {

// Only the pack's own folder moves: an entry whose path is not a folder directly in a kind folder
// of `games` is refused.
TrashResult TrashPackFolder(const fs::path& games, const InstalledEntry& entry,
                            const std::vector<InstalledEntry>& installed,
                            const TrashOptions& options, const ImportLock& held) {
    // The path is built again from kind and folder and compared with the entry's own, so an entry
    // made for another games folder is refused. A '/' or a leading dot in the folder name is
    // refused too, which also covers "..".
    const fs::path expected = games / PackFolder(entry.kind) / entry.folder;
    if (entry.folder.empty() || entry.folder.starts_with('.') ||
        entry.folder.find('/') != std::string::npos || entry.path != expected) {
        TrashResult refused;
        refused.error = "cannot move " + entry.path.string() +
                        " to the trash: it is not a pack folder of " + games.string();
        return refused;
    }
    // The game goes on writing a world it has open, into the trash then.
    if (entry.kind == PackKind::World && WorldOpenInGame(expected)) {
        TrashResult refused;
        refused.error =
            "cannot move " + expected.string() + " to the trash: " + OpenWorldError(expected);
        return refused;
    }
    // No world may point at a pack that is gone: switched off first, back on if it stays. A
    // pack with another copy installed is not gone: the game loads that one.
    const bool otherCopy = std::any_of(installed.begin(), installed.end(), [&](const auto& e) {
        return e.uuid == entry.uuid && e.path != entry.path;
    });
    // With another copy an empty result stands in: no list is changed, and RestoreLists is handed
    // nothing to put back.
    const SwitchResult off =
        otherCopy ? SwitchResult{} : SwitchOffEverywhere(games, entry.uuid, held);
    if (!off.Ok()) {
        TrashResult refused;
        refused.error = "cannot move " + expected.string() + " to the trash: " + off.error;
        return refused;
    }
    TrashResult moved = MoveToTrash(expected, options);
    // If the move fails the pack is still there, so the lists changed above are put back under the
    // same lock.
    if (!moved.Ok()) RestoreLists(off, held);
    return moved;
}

}  // namespace

RemoveOutcome RemoveInstalled(const fs::path& games, std::string_view what,
                              const TrashOptions& options) {
    using Status = RemoveOutcome::Status;
    RemoveOutcome outcome;
    const SettledGames settled(games);
    outcome.leftovers = settled.Leftovers();
    ListOptions light;
    light.sizes = false;  // finding it needs no walk of every pack's files
    // Read after the settling, so the lookup sees the folders as they stand once interrupted
    // imports are dealt with.
    const auto installed = ListInstalled(games, light);
    outcome.matches = MatchInstalled(installed, what);
    // Decided before the lock is looked at, so an unknown or ambiguous name is reported as such
    // even when the lock could not be had.
    if (outcome.matches.size() != 1) {
        outcome.status = outcome.matches.empty() ? Status::NotFound : Status::Ambiguous;
        return outcome;
    }
    const InstalledEntry& entry = outcome.matches.front();
    // Looking up may go on without the lock, but moving may not, as an import could be replacing
    // the same folder.
    if (!settled.Locked()) {
        outcome.trash.error =
            "cannot move " + entry.path.string() + " to the trash: " + settled.LockError();
    } else {
        outcome.trash = TrashPackFolder(games, entry, installed, options, *settled.Lock());
    }
    outcome.status = outcome.trash.Ok() ? Status::Removed : Status::Failed;
    return outcome;
}

// Works on UTF-8 bytes. "§lCaves" begins with C2 A7 6C: two bytes go for the sign and one for the
// code, which leaves "Caves". A sign at the very end is dropped alone.
std::string StripFormattingCodes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\xC2\xA7") == 0) {
            i += 2;
            // The code is one character, which may itself take several bytes.
            if (i < text.size()) {
                ++i;
                while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
            }
            continue;
        }
        out += text[i++];
    }
    // Trimmed after the codes are gone, since they can hide blanks: "§l Caves" would otherwise
    // begin with a space. Text with nothing else left gives an empty string, which callers take as
    // no name.
    const auto first = out.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

}  // namespace desktop
