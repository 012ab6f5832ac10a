#include "desktop/addon_importer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "desktop/disk_advice.h"
#include "desktop/folder_swap.h"
#include "desktop/import_lock.h"
#include "desktop/pack_sources.h"
#include "desktop/safe_path.h"
#include "desktop/swap_journal.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
constexpr std::string_view kScratchPrefix = ".maroway-scratch.";
constexpr PackKind kPackKinds[] = {PackKind::Resource, PackKind::Behavior, PackKind::Skin,
                                   PackKind::WorldTemplate};

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Returns 0, or the errno of the write that failed.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void MakeFolder(const char* path) {
    if (mkdir(path, 0755) == 0) return;
    const int err = errno;
    if (err == EEXIST) return;
    if (err == ENOTDIR) throw ImportError(CaseClashError(path, err));
    throw ImportError(WriteError(path, err));
}

std::string RandomWorldId() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string id(12, 'A');
    for (auto& c : id) c = kAlphabet[device() % (sizeof(kAlphabet) - 1)];
    return id;
}

struct InstalledIndexEntry {
    fs::path folder;
    bool hasVersion = false;
    PackVersion version;
};

struct Plan {
    PackSource* source = nullptr;
    fs::path target;
    fs::path staging;
    bool replace = false;
    std::string previousVersion;
    FolderSwap::FolderId staged;
};

// Written into the plan's staging folder; messages name the file where it is going, not the hidden
// staging folder.
void WriteEntry(ZipReader::Cursor& cursor, const ZipEntry& entry, const Plan& plan,
                std::string_view rel, const std::function<void(std::size_t)>& written) {
    thread_local std::string dest;
    dest.assign(plan.staging.native()).append("/").append(rel);
    const auto shown = [&] { return plan.target / fs::path(std::string(rel)); };
    const int fd = open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int err = errno;
        // Every name is made once in a fresh folder: one that is there already, or a file where a
        // folder should be, is another name of the pack folded onto it by a case-blind file system.
        if (err == EEXIST || err == ENOTDIR || err == EISDIR)
            throw ImportError(CaseClashError(shown(), err));
        throw ImportError(WriteError(shown(), err));
    }
    // The sink never throws: the reader would leave its libzip entry open. The entry is read to
    // its end and the first write error is thrown after.
    int writeError = 0;
    try {
        cursor.Read(entry, [&](const char* data, std::size_t size) {
            if (writeError == 0) writeError = WriteAll(fd, data, size);
            if (written) written(size);
        });
    } catch (...) {
        close(fd);
        throw;
    }
    if (writeError != 0) {
        close(fd);
        throw ImportError(WriteError(shown(), writeError));
    }
    if (close(fd) != 0) {
        const int err = errno;
        throw ImportError(WriteError(shown(), err));
    }
}

class ImportRun {
public:
    ImportRun(const fs::path& archive, const std::string& saveName, const ImportOptions& options,
              ImportResult& result)
        : archive_(archive), saveName_(saveName), options_(options), result_(result) {}

    // Runs before the members go, the lock among them: a failed import's cleanup is done under the
    // lock, so it never races the next import's settling pass or its new category folders.
    ~ImportRun() {
        std::error_code ec;
        // Once the journal is written, its staging folders belong to it (they may hold old packs).
        for (const auto& plan : plans_) {
            if (!plan.staging.empty() && !journaled_) fs::remove_all(plan.staging, ec);
        }
        if (archiveFd_ >= 0) close(archiveFd_);
        if (!succeeded_) {
            for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it)
                fs::remove(*it, ec);
        }
        cursors_.clear();
        readers_.clear();  // closes the scratch files before they go
        if (!scratch_.empty()) fs::remove_all(scratch_, ec);
    }

    void Run() {
        const fs::path& games = options_.gamesDir;
        std::error_code ec;
        if (!games.empty() && fs::exists(games, ec) && !fs::is_directory(games, ec)) {
            throw ImportError("The games folder " + Quote(games.string()) +
                              " is a file, not a folder. " +
                              (options_.fromCommandLine
                                   ? "Name the game's com.mojang folder with --games-dir."
                                   : "Move that file away, then start the game once so that it "
                                     "creates the folder."));
        }
        if (games.empty() || !fs::is_directory(games, ec)) {
            throw ImportError("Minecraft's data folder " + Quote(games.string()) +
                              " was not found. Start the game once so that it creates the folder" +
                              (options_.fromCommandLine
                                   ? ", or name the com.mojang folder with --games-dir."
                                   : ", then try again."));
        }
        const std::string displayName = ShownName(archive_.filename().string());
        const fs::path archive = CheckArchiveType(displayName);
        lock_ = std::make_unique<ImportLock>(games, options_.lockCall, options_.lockWaiting);
        LeftoverReport leftovers;
        RecoverUnlocked(games, leftovers);
        for (auto& note : leftovers.notes) Note(std::move(note));
        for (auto& warning : leftovers.warnings) Warn(std::move(warning));

        CollectArchive(archive, displayName);
        CheckTotals(displayName);
        IndexInstalled();
        PlanTargets();
        Write();
    }

    // The settling pass; the caller holds the import lock.
    static void RecoverUnlocked(const fs::path& gamesDir, LeftoverReport& report,
                                const SwapJournal::Checkpoint& checkpoint = {}) {
        std::vector<fs::path> folders;
        for (PackKind kind : kPackKinds) folders.push_back(gamesDir / PackFolder(kind));
        folders.push_back(gamesDir / PackFolder(PackKind::World));
        std::set<std::string> unsettled;
        SwapJournal::SettleAll(gamesDir, folders, unsettled, report, checkpoint);
        for (const auto& folder : folders) FolderSwap::Recover(folder, unsettled, report);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(gamesDir, ec)) {
            if (entry.path().filename().string().starts_with(kScratchPrefix))
                fs::remove_all(entry.path(), ec);
        }
    }

private:
    // A FIFO or a device given as the archive would block in open() (and a FIFO for ever), so the
    // type is checked on a descriptor opened without blocking, before the lock is taken. The
    // archive is then read through that same descriptor, so a file swapped in meanwhile is not.
    fs::path CheckArchiveType(const std::string& displayName) {
        archiveFd_ = open(archive_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (archiveFd_ < 0) return archive_;  // the reader reports why it cannot be opened
        struct stat st {};
        if (fstat(archiveFd_, &st) != 0) return archive_;
        if (!S_ISREG(st.st_mode)) {
            const char* kind = S_ISDIR(st.st_mode)                          ? "a folder"
                               : S_ISFIFO(st.st_mode)                       ? "a named pipe"
                               : S_ISSOCK(st.st_mode)                       ? "a socket"
                               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                            : "not a plain file";
            throw ImportError(Quote(displayName) + " is " + kind +
                              ", not an add-on file. Give the path of the "
                              ".mcpack, .mcaddon, .mcworld or .mctemplate file itself.");
        }
        const fs::path same = "/proc/self/fd/" + std::to_string(archiveFd_);
        std::error_code ec;
        return fs::exists(same, ec) ? same : archive_;
    }

    // ---- reading the archive ---------------------------------------------------------------

    void Note(std::string text) {
        text = Printable(text);
        engine::LogInfo("Import: " + text);
        result_.notes.push_back(std::move(text));
    }

    void Warn(std::string text) {
        text = Printable(text);
        engine::LogWarning("Import: " + text);
        result_.warnings.push_back(std::move(text));
    }

    void CollectArchive(const fs::path& archive, const std::string& displayName) {
        CollectHooks hooks;
        hooks.note = [this](std::string text) { Note(std::move(text)); };
        // Nested archives are unpacked beside the packs, on the same file system, and go at the end.
        hooks.scratchFile = [this] {
            if (scratch_.empty()) {
                scratch_ =
                    options_.gamesDir / (std::string(kScratchPrefix) + FolderSwap::NewToken());
                MakeFolder(scratch_.c_str());
            }
            const fs::path file = scratch_ / (std::to_string(readers_.size()) + ".zip");
            const int fd =
                open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) throw ImportError(WriteError(file, errno));
            return ScratchFile{fd, file};
        };
        CollectPacks(archive, displayName, options_.limits,
                     ArchiveSet{readers_, cursors_, sources_}, hooks, archive_.filename().string());
    }

    void CheckTotals(const std::string& displayName) {
        CheckPackSet(sources_, displayName, options_.limits);
    }

    // ---- deciding where each pack goes -------------------------------------------------------

    void IndexInstalled() {
        std::error_code ec;
        for (PackKind kind : kPackKinds) {
            const fs::path folder = options_.gamesDir / PackFolder(kind);
            if (!fs::is_directory(folder, ec)) continue;
            std::vector<fs::path> packs;
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(".") || !entry.is_directory(ec)) continue;
                packs.push_back(entry.path());
            }
            std::sort(packs.begin(), packs.end());
            for (const auto& pack : packs) {
                const fs::path manifest = pack / "manifest.json";
                if (!fs::is_regular_file(manifest, ec) ||
                    fs::file_size(manifest, ec) > kMaxManifestBytes)
                    continue;
                std::string text;
                if (!ReadSmallFile(manifest, text)) continue;
                const std::string uuid = ReadInstalledUuid(text);
                if (uuid.empty() || installed_.count(uuid)) continue;
                InstalledIndexEntry item{pack};
                try {
                    item.version = ParseManifest(text, manifest.string()).version;
                    item.hasVersion = true;
                } catch (const ImportError&) {
                    // An installed pack with a broken version is simply replaced.
                }
                installed_.emplace(uuid, std::move(item));
            }
        }
    }

    static bool ReadSmallFile(const fs::path& path, std::string& out) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0 && out.size() <= kMaxManifestBytes)
            out.append(buf, static_cast<std::size_t>(n));
        close(fd);
        return n == 0;
    }

    void PlanTargets() {
        std::error_code ec;
        std::set<fs::path> taken;
        for (const auto& s : sources_) {
            Plan plan;
            plan.source = s.get();
            const fs::path category = options_.gamesDir / PackFolder(s->kind);
            if (s->kind == PackKind::World) {
                do {
                    plan.target = category / RandomWorldId();
                } while (taken.count(plan.target) ||
                         fs::exists(fs::symlink_status(plan.target, ec)));
            } else if (const auto it = installed_.find(s->manifest.uuid); it != installed_.end()) {
                const auto& old = it->second;
                if (old.hasVersion && s->manifest.version.Compare(old.version) < 0) {
                    throw ImportError("Cannot install " + std::string(PackLabel(s->kind)) + " " +
                                      Quote(s->manifest.name) + " version " +
                                      s->manifest.version.text + " from " + Quote(s->origin) +
                                      ": the newer version " + old.version.text +
                                      " is already installed in " + Quote(old.folder.string()) +
                                      ". Remove that pack first to go back to the older version.");
                }
                plan.target = old.folder;
                plan.replace = true;
                plan.previousVersion = old.hasVersion ? old.version.text : "";
            } else {
                std::string base = SafeComponent(saveName_);
                if (base.empty()) base = SafeComponent(s->rawName);
                if (base.empty()) base = "pack";
                plan.target = category / base;
                // A folder of that name holding another pack is never touched.
                for (int n = 2;
                     taken.count(plan.target) || fs::exists(fs::symlink_status(plan.target, ec));
                     ++n) {
                    plan.target = category / (base + " (" + std::to_string(n) + ")");
                }
            }
            CheckPathLength(*s, plan);
            if (!IsWithin(options_.gamesDir, plan.target)) {
                throw ImportError("Refusing to write outside the games folder: " +
                                  Quote(plan.target.string()) + ".");
            }
            taken.insert(plan.target);
            plans_.push_back(std::move(plan));
        }
    }

    // Every file must fit the file system's longest path where it is unpacked (beside the target).
    void CheckPathLength(const PackSource& s, const Plan& plan) const {
        const std::size_t base = FolderSwap::StagingPath(plan.target, token_).string().size();
        if (base + 1 + s.longestPath > kMaxPathBytes) {
            throw ImportError(Quote(s.origin) + " holds a file whose path would be " +
                              std::to_string(base + 1 + s.longestPath) + " bytes long inside " +
                              Quote(Printable(plan.target.string())) +
                              ", longer than the file system can hold (" +
                              std::to_string(kMaxPathBytes) +
                              "). Ask its author to shorten its folder and file "
                              "names, or use a games folder with a shorter path.");
        }
    }

    // ---- writing ---------------------------------------------------------------------------

    void Checkpoint(std::string_view step) {
        if (options_.checkpoint) options_.checkpoint(step);
    }

    // Paths are made when the file is written, not kept for every entry: a pack's tree can be 128
    // levels deep.
    struct EntryToWrite {
        const ZipEntry* entry;
        const Plan* plan;
    };

    // Makes every folder the pack's entries need, each once and without keeping them: in path
    // order (a folder's contents sort together, right after it) only the components past what
    // the previous folder shares with this one are new. Memory stays that of one list of views.
    static void MakeFolders(const Plan& plan) {
        const std::size_t depth = plan.source->depth;
        std::vector<std::string_view> folders;
        for (const ZipEntry* e : plan.source->entries) {
            if (e->isDirectory) {
                folders.push_back(e->components.From(depth));
            } else if (e->components.size() > depth + 1) {
                const std::string_view rel = e->components.From(depth);
                folders.push_back(rel.substr(0, rel.size() - e->components.back().size() - 1));
            }
        }
        std::sort(folders.begin(), folders.end(), PathLess);
        std::string path = plan.staging.string() + "/";
        const std::size_t base = path.size();
        std::string_view previous;
        for (const std::string_view folder : folders) {
            if (folder.empty()) continue;
            // Components shared with the previous folder are made already.
            std::size_t shared = 0;
            const std::size_t n = std::min(folder.size(), previous.size());
            for (std::size_t i = 0; i <= n; ++i) {
                const bool endHere = (i == folder.size() || folder[i] == '/') &&
                                     (i == previous.size() || previous[i] == '/');
                if (endHere) shared = i;
                if (i == n || folder[i] != previous[i]) break;
            }
            for (std::size_t i = shared + (shared > 0 ? 1 : 0); i <= folder.size(); ++i) {
                if (i != folder.size() && folder[i] != '/') continue;
                path.resize(base);
                path.append(folder.substr(0, i));
                MakeFolder(path.c_str());
            }
            previous = folder;
        }
    }

    // The target folders and one open descriptor per filesystem they live on, for syncfs.
    struct TargetFolders {
        std::set<fs::path> parents;
        std::map<dev_t, int> filesystems;
        TargetFolders() = default;
        TargetFolders(const TargetFolders&) = delete;
        TargetFolders& operator=(const TargetFolders&) = delete;
        ~TargetFolders() {
            for (const auto& [dev, fd] : filesystems) close(fd);
        }
    };

    void Write() {
        TargetFolders folders;
        OpenTargetFolders(folders);
        Stage(folders);
        const std::vector<SwapJournal::Entry> journal = Publish(folders);
        Report(journal);
    }

    // Folders are opened before the first write: syncfs reports write-back errors that
    // happened after its descriptor was opened.
    void OpenTargetFolders(TargetFolders& folders) {
        for (const auto& plan : plans_) {
            const fs::path parent = plan.target.parent_path();
            std::error_code ec;
            if (!fs::exists(parent, ec)) {
                for (fs::path p = parent;
                     !p.empty() && p != options_.gamesDir && !fs::exists(p, ec);
                     p = p.parent_path()) {
                    createdFolders_.insert(createdFolders_.begin(), p);
                }
                fs::create_directories(parent, ec);
                if (ec) throw ImportError(WriteError(parent, ec.value()));
            }
            folders.parents.insert(parent);
        }
        for (const auto& parent : folders.parents) {
            const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0 || fstat(fd, &st) != 0) throw ImportError(WriteError(parent, errno));
            if (!folders.filesystems.emplace(st.st_dev, fd).second) close(fd);
        }
    }

    // Unpacks every pack into its staging folder beside the target and flushes it to disk.
    void Stage(const TargetFolders& folders) {
        std::vector<EntryToWrite> jobs;
        for (auto& plan : plans_) {
            plan.staging = FolderSwap::StagingPath(plan.target, token_);
            MakeFolder(plan.staging.c_str());
            MakeFolders(plan);
            for (const ZipEntry* e : plan.source->entries) {
                if (!e->isDirectory) jobs.push_back({e, &plan});
            }
        }
        Checkpoint("staging");
        Unpack(jobs);
        Checkpoint("unpacked");

        for (const auto& [dev, fd] : folders.filesystems) {
            if (syncfs(fd) != 0) {
                // Write-back errors land here, a full disk among them (space is allocated late).
                const int err = errno;
                throw ImportError(std::string("Could not flush the new files to disk: ") +
                                  std::strerror(err) + ". The add-on was not installed. " +
                                  DiskAdvice(err));
            }
        }
        Checkpoint("flushed");
    }

    // Journals the set, then swaps every staged pack into place; all of them or none.
    std::vector<SwapJournal::Entry> Publish(const TargetFolders& folders) {
        std::vector<SwapJournal::Entry> journal;
        for (auto& plan : plans_) {
            if (!FolderSwap::IdOf(plan.staging, plan.staged))
                throw ImportError(WriteError(plan.staging, errno));
            journal.push_back({plan.target, plan.staged});
        }
        try {
            SwapJournal::Write(options_.gamesDir, token_, false, journal);
        } catch (const ImportError&) {
            // Nothing is swapped yet: a journal that did get written must not outlive its staging.
            SwapJournal::Remove(journal, token_);
            throw;
        }
        journaled_ = true;
        Checkpoint("journal");

        try {
            SwapAll(folders);
        } catch (...) {
            RollBack(folders, journal);
            throw;
        }
        Checkpoint("published");
        return journal;
    }

    void SwapAll(const TargetFolders& folders) {
        for (auto& plan : plans_) {
            FolderSwap::Swap(plan.staging, plan.target, token_, options_.allowExchange);
            Checkpoint("swapped");
        }
        for (const auto& parent : folders.parents) {
            if (const std::string error = engine::SyncFolder(parent); !error.empty()) {
                throw ImportError("Could not flush " + Quote(parent.string()) + ": " + error +
                                  ". The add-on was not installed; check the disk and try again.");
            }
        }
    }

    // The whole set goes back. Should that fail too, the journal, now saying so, has the
    // next import finish the undo rather than the swaps.
    void RollBack(const TargetFolders& folders, const std::vector<SwapJournal::Entry>& journal) {
        try {
            SwapJournal::Write(options_.gamesDir, token_, true, journal);
        } catch (const ImportError&) {
        }
        if (SwapJournal::RevertAll(journal, token_)) {
            for (const auto& parent : folders.parents) engine::SyncFolder(parent);
            SwapJournal::Remove(journal, token_);
        }
    }

    // Clears the replaced copies and the journal, and lists what was installed.
    void Report(const std::vector<SwapJournal::Entry>& journal) {
        LeftoverReport removal;
        SwapJournal::RemoveOldCopies(journal, token_, removal);
        for (auto& warning : removal.warnings) Warn("the add-on was installed, but " + warning);
        SwapJournal::Remove(journal, token_);
        for (const auto& plan : plans_) result_.packs.push_back(Installed(plan));
        succeeded_ = true;
        Checkpoint("cleaned");
    }

    static InstalledPack Installed(const Plan& plan) {
        InstalledPack pack;
        pack.kind = plan.source->kind;
        pack.folder = plan.target;
        pack.replaced = plan.replace;
        pack.previousVersion = plan.previousVersion;
        if (pack.kind == PackKind::World) {
            pack.name = plan.source->worldName;
        } else {
            pack.name = plan.source->manifest.name;
            pack.uuid = plan.source->manifest.uuid;
            pack.version = plan.source->manifest.version.text;
        }
        return pack;
    }

    void Unpack(const std::vector<EntryToWrite>& jobs) {
        unsigned threads = options_.threads;
        // Measured on the vanilla-sized pack (15 cores, ext4): 2 workers 0.91 s, 4 0.79 s, 8 0.65 s,
        // 12 0.77 s; past 8 they only contend for the disk and the directory locks.
        if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size() / 8 + 1));
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex mutex;
        std::exception_ptr error;
        // Every thread reads through cursors of its own. They are opened here, one after the
        // other: opening converts the archive's times, and the C library's time-zone state is
        // shared by all threads.
        using Cursors = std::map<const ZipReader*, std::unique_ptr<ZipReader::Cursor>>;
        std::vector<Cursors> perThread(threads);
        for (auto& cursors : perThread) {
            for (const auto& plan : plans_) {
                auto& cursor = cursors[plan.source->reader];
                if (!cursor) cursor = std::make_unique<ZipReader::Cursor>(*plan.source->reader);
            }
        }
        // Progress: bytes written by every thread, reported by whichever thread passes the interval.
        std::uint64_t total = 0;
        for (const EntryToWrite& job : jobs) total += job.entry->size;
        std::atomic<std::uint64_t> done{0};
        std::mutex progressMutex;
        auto lastReport = std::chrono::steady_clock::now();
        std::function<void(std::size_t)> written;
        if (options_.progress) {
            options_.progress(0, total);
            written = [&](std::size_t size) {
                const std::uint64_t now = done.fetch_add(size) + size;
                const auto at = std::chrono::steady_clock::now();
                std::lock_guard lock(progressMutex);
                if (at - lastReport < ImportOptions::kProgressInterval) return;
                lastReport = at;
                options_.progress(std::min(now, total), total);
            };
        }
        auto work = [&](Cursors& cursors) {
            try {
                while (!failed.load(std::memory_order_relaxed)) {
                    const std::size_t i = next.fetch_add(1);
                    if (i >= jobs.size()) break;
                    const EntryToWrite& job = jobs[i];
                    WriteEntry(*cursors.at(job.plan->source->reader), *job.entry, *job.plan,
                               job.entry->components.From(job.plan->source->depth), written);
                    Checkpoint("file");
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        };
        {
            std::vector<std::jthread> pool;
            for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, std::ref(perThread[t]));
            work(perThread[0]);
        }
        if (error) std::rethrow_exception(error);
        if (options_.progress) options_.progress(total, total);
    }

    fs::path archive_;
    std::string saveName_;
    const ImportOptions& options_;
    ImportResult& result_;
    std::vector<std::unique_ptr<ZipReader>> readers_;
    std::map<const ZipReader*, std::unique_ptr<ZipReader::Cursor>> cursors_;
    std::vector<std::unique_ptr<PackSource>> sources_;
    std::map<std::string, InstalledIndexEntry> installed_;
    std::vector<Plan> plans_;
    fs::path scratch_;
    std::vector<fs::path> createdFolders_;  // outermost first
    std::unique_ptr<ImportLock> lock_;
    std::string token_ = FolderSwap::NewToken();  // names every leftover of this import
    bool journaled_ = false;
    int archiveFd_ = -1;
    bool succeeded_ = false;
};

}  // namespace

namespace {

void LogLeftovers(const LeftoverReport& report) {
    for (const auto& note : report.notes) engine::LogInfo("Import: " + note);
    for (const auto& warning : report.warnings) engine::LogWarning("Import: " + warning);
}

}  // namespace

LeftoverReport AddonImporter::RecoverLeftovers(
    const fs::path& gamesDir, const std::function<void(std::string_view step)>& checkpoint) {
    LeftoverReport report;
    try {
        ImportLock lock(gamesDir);
        ImportRun::RecoverUnlocked(gamesDir, report, checkpoint);
    } catch (const ImportError& e) {
        report.warnings.push_back(e.what());
    }
    LogLeftovers(report);
    return report;
}

LeftoverReport AddonImporter::RecoverLeftovers(
    const fs::path& gamesDir, const ImportLock& /*held*/,
    const std::function<void(std::string_view step)>& checkpoint) {
    LeftoverReport report;
    ImportRun::RecoverUnlocked(gamesDir, report, checkpoint);
    LogLeftovers(report);
    return report;
}

ImportResult AddonImporter::Import(const fs::path& archive, const std::string& saveName,
                                   const ImportOptions& options) {
    ImportResult result;
    try {
        ImportRun run(archive, saveName, options, result);
        run.Run();
        result.ok = true;
    } catch (const ImportError& e) {
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        result.error = OutOfMemoryError();
    } catch (const std::exception& e) {
        result.error = std::string("The import failed: ") + e.what() + ".";
    }
    if (!result.ok) {
        result.packs.clear();
        result.error = Printable(result.error);  // names from the archive reach terminals and logs
        engine::LogWarning("Import failed: " + result.error);
    }
    return result;
}

std::string DescribeInstalled(const InstalledPack& pack) {
    std::string line = std::string(PackLabel(pack.kind)) + " " + Quote(Printable(pack.name));
    if (!pack.version.empty()) line += " " + Printable(pack.version);
    line += " -> " + Printable(pack.folder.string());
    if (pack.replaced) {
        line += pack.previousVersion.empty()
                    ? " (replaced)"
                    : " (replaced " + Printable(pack.previousVersion) + ")";
    } else {
        line += " (new)";
    }
    return line;
}

}  // namespace desktop
