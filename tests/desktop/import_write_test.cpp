// The importer's writing side under conditions the ordinary tests never meet: several processes
// importing at once, a lock that cannot be had, an archive that is not a plain file, a swap that
// fails half-way through a set, an old pack that cannot be deleted, and the advice each cause gets.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "desktop/addon_importer.h"
#include "desktop/disk_advice.h"
#include "desktop/import_lock.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktop::AddonImporter;
using desktop::ImportOptions;
using desktop::ImportResult;
using namespace desktop_test;

constexpr const char* kUuid = "12345678-1234-1234-1234-123456789abc";
constexpr const char* kBehaviourUuid = "87654321-4321-4321-4321-cba987654321";
constexpr uid_t kNobody = 65534;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An .mcaddon of a resource and a behaviour pack whose every file is filled with `fill`.
std::vector<ZipItem> Addon(const std::string& version, char fill, int files = 6) {
    std::vector<ZipItem> items{
        {"RP/manifest.json", Manifest("Pack", kUuid, version)},
        {"BP/manifest.json", Manifest("Pack BP", kBehaviourUuid, version, "data")}};
    for (int i = 0; i < files; ++i) {
        items.push_back({(i % 2 ? "BP/scripts/s" : "RP/textures/t") + std::to_string(i),
                         std::string(3000, fill)});
    }
    return items;
}

// Folder modes do not hold root back: a test that needs them hands its folder to an ordinary user
// (HandOver, as root) and runs its children as that user (BecomeOrdinaryUser, false when it cannot).
void HandOver(const fs::path& root) {
    if (geteuid() != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(root))
        ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(root.c_str(), kNobody, kNobody), 0);
}

bool BecomeOrdinaryUser() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

class WriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        fs::create_directories(games);
        options.gamesDir = games;
    }
    fs::path Archive(const std::string& name, const std::vector<ZipItem>& items) {
        const fs::path path = tmp.Path() / name;
        WriteZip(path, items);
        return path;
    }
    ImportResult Import(const fs::path& archive) {
        return AddonImporter().Import(archive, "Pack", options);
    }

    TempDir tmp;
    fs::path games;
    ImportOptions options;
};

// ---- the lock -------------------------------------------------------------------------------------

// Four processes import into one games folder at once, each several times, each marking in a shared
// file when its writing starts and ends. The marks never interleave and the folder ends up with one
// whole pack per uuid. The folder can be written but not read (mode 0300), which once left every
// import unlocked; as root the children drop to an ordinary user so that the mode counts.
TEST_F(WriteTest, ConcurrentImportsIntoAnUnreadableGamesFolderTakeTurns) {
    constexpr int kProcesses = 4, kRounds = 4;
    std::vector<fs::path> archives;
    for (int p = 0; p < kProcesses; ++p) {
        archives.push_back(Archive("p" + std::to_string(p) + ".mcaddon",
                                   Addon("[1, 0, 0]", static_cast<char>('a' + p))));
    }
    const fs::path turns = tmp.Path() / "turns.log";
    WriteFile(turns, "");
    HandOver(tmp.Path());
    fs::permissions(games, fs::perms::owner_write | fs::perms::owner_exec);

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            char byte;
            (void)!read(start[0], &byte, 1);  // all start together, when the parent closes the pipe
            if (!BecomeOrdinaryUser()) _exit(4);
            const int log = open(turns.c_str(), O_WRONLY | O_APPEND);
            ImportOptions mine = options;
            mine.threads = 1;
            mine.checkpoint = [&](std::string_view step) {
                const std::string mark = (step == "staging"   ? "B"
                                          : step == "cleaned" ? "E"
                                                              : "") +
                                         std::to_string(p) + "\n";
                if (mark.size() > 2) (void)!write(log, mark.data(), mark.size());
            };
            for (int round = 0; round < kRounds; ++round) {
                const auto result =
                    AddonImporter().Import(archives[static_cast<std::size_t>(p)], "Pack", mine);
                if (!result.ok) {
                    std::fprintf(stderr, "process %d: %s\n", p, result.error.c_str());
                    _exit(3);
                }
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    bool skipped = false;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        skipped = skipped || WEXITSTATUS(status) == 4;
        EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 4);
    }
    fs::permissions(games, fs::perms::owner_all);
    if (skipped) GTEST_SKIP() << "cannot drop to an ordinary user here";

    std::istringstream marks(ReadFile(turns));
    std::string line, open;
    int imports = 0;
    while (std::getline(marks, line)) {
        if (line[0] == 'B') {
            EXPECT_EQ(open, "") << "process " << line.substr(1) << " wrote while " << open
                                << " did";
            open = line.substr(1);
        } else {
            EXPECT_EQ(open, line.substr(1)) << "an end without its start";
            open.clear();
            ++imports;
        }
    }
    EXPECT_EQ(imports, kProcesses * kRounds);

    // One folder per pack, both from the same archive (the last import), nothing else left.
    const auto top = Snapshot(games);
    std::set<std::string> folders;
    for (const auto& [path, what] : top) {
        if (std::count(path.begin(), path.end(), '/') == 1) folders.insert(path);
    }
    EXPECT_EQ(folders, (std::set<std::string>{"behavior_packs/Pack", "resource_packs/Pack"}));
    std::set<char> fills;
    for (const auto& e : fs::recursive_directory_iterator(games)) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".maroway")) << e.path();
        if (e.is_regular_file() && e.path().filename() != "manifest.json")
            fills.insert(ReadFile(e.path())[0]);
    }
    EXPECT_EQ(fills.size(), 1u) << "packs from different imports were mixed";
}

// A games folder that may not be added to, whose pack folders can be written: the folder's own
// lock serves, and the import goes ahead as it always did.
TEST_F(WriteTest, ReadOnlyGamesFolderWithWritablePackFoldersStillImports) {
    fs::create_directories(games / "resource_packs");
    fs::create_directories(games / "behavior_packs");
    const fs::path archive = Archive("a.mcaddon", Addon("[1, 0, 0]", 'a'));
    HandOver(tmp.Path());
    fs::permissions(games, fs::perms::owner_read | fs::perms::owner_exec);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!BecomeOrdinaryUser()) _exit(4);
        const auto result = Import(archive);
        if (!result.ok) std::fprintf(stderr, "%s\n", result.error.c_str());
        _exit(result.ok ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    fs::permissions(games, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot drop to an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(games / "resource_packs/Pack/textures/t0"), std::string(3000, 'a'));
}

struct LockCase {
    const char* name;
    std::function<void(const fs::path& games, ImportOptions& options)> arrange;
    const char* says;
};

class LockRefusedTest : public WriteTest, public ::testing::WithParamInterface<LockCase> {};

// No import runs unlocked: it is refused with the cause, and nothing is written.
TEST_P(LockRefusedTest, RefusesTheImportAndChangesNothing) {
    GetParam().arrange(games, options);
    const auto before = Snapshot(games);
    const auto result = Import(Archive("a.mcaddon", Addon("[1, 0, 0]", 'a')));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(Contains(result.error, "cannot be locked")) << result.error;
    EXPECT_TRUE(Contains(result.error, GetParam().says)) << result.error;
    EXPECT_FALSE(Contains(result.error, "disk space")) << result.error;
    EXPECT_EQ(Snapshot(games), before);
}

const LockCase kLockCases[] = {
    {"FileSystemWithoutLocks",
     [](const fs::path&, ImportOptions& options) {
         options.lockCall = [](int) {
             errno = ENOLCK;
             return -1;
         };
     },
     "lock service"},
    {"LockFileIsAFolder",
     [](const fs::path& games, ImportOptions&) { fs::create_directory(games / ".maroway-lock"); },
     "is not a plain file"},
};
INSTANTIATE_TEST_SUITE_P(Causes, LockRefusedTest, ::testing::ValuesIn(kLockCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- the archive's file type -------------------------------------------------------------------

struct FileTypeCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
};

class NotAPlainFileTest : public WriteTest, public ::testing::WithParamInterface<FileTypeCase> {};

// Refused before the lock is taken. A FIFO once blocked in open() while holding it: a writer is
// kept ready here so that such an open would return (and the test fail) rather than hang.
TEST_P(NotAPlainFileTest, IsRefusedBeforeTheLock) {
    const fs::path archive = tmp.Path() / "odd.mcpack";
    GetParam().make(archive);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(archive.c_str(), O_WRONLY);
        if (fd >= 0) (void)!write(fd, "not a zip", 9);
        _exit(0);
    }
    bool locked = false;
    options.lockCall = [&](int fd) {
        locked = true;
        return flock(fd, LOCK_EX);
    };
    const auto result = Import(archive);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(locked) << "the lock was taken before the file type was known";
    EXPECT_TRUE(Contains(result.error, GetParam().says)) << result.error;
    EXPECT_TRUE(fs::is_empty(games));
}

const FileTypeCase kFileTypeCases[] = {
    {"NamedPipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     "is a named pipe, not an add-on file"},
    {"Folder", [](const fs::path& p) { fs::create_directory(p); },
     "is a folder, not an add-on file"},
};
INSTANTIATE_TEST_SUITE_P(Types, NotAPlainFileTest, ::testing::ValuesIn(kFileTypeCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- swapping a set ----------------------------------------------------------------------------

class SetSwapTest : public WriteTest, public ::testing::WithParamInterface<bool> {};

// A failure after the first pack of an .mcaddon is swapped in puts that pack back too.
TEST_P(SetSwapTest, FailureBetweenTheSwapsPutsTheWholeSetBack) {
    options.allowExchange = GetParam();
    ASSERT_TRUE(Import(Archive("v1.mcaddon", Addon("[1, 0, 0]", 'a'))).ok);
    const auto before = Snapshot(games);
    options.checkpoint = [](std::string_view step) {
        if (step == "swapped") throw desktop::ImportError("the disk went away");
    };
    const auto result = Import(Archive("v2.mcaddon", Addon("[2, 0, 0]", 'b')));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the disk went away");
    EXPECT_EQ(Snapshot(games), before);
}

INSTANTIATE_TEST_SUITE_P(Swap, SetSwapTest, ::testing::Values(true, false), [](const auto& tc) {
    return std::string(tc.param ? "Exchange" : "RenameAside");
});

// Folder names may hold any bytes, not only UTF-8: the journal keeps them exactly, and the import
// killed once its swaps are written down is finished under that name.
TEST_F(WriteTest, FolderNameThatIsNotUtf8IsKeptByTheJournal) {
    const std::string name = "Caf\xe9 100%";
    const fs::path archive = Archive("a.mcaddon", Addon("[1, 0, 0]", 'a'));
    const pid_t pid = fork();
    if (pid == 0) {
        ImportOptions mine = options;
        mine.checkpoint = [](std::string_view step) {
            if (step == "journal") raise(SIGKILL);
        };
        AddonImporter().Import(archive, name, mine);
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import did not reach its journal";
    const auto report = AddonImporter::RecoverLeftovers(games);
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
    EXPECT_EQ(ReadFile(games / "resource_packs" / name / "textures/t0"), std::string(3000, 'a'));
    EXPECT_TRUE(fs::exists(games / "behavior_packs" / name / "manifest.json"));
}

// ---- an old copy that cannot be removed ----------------------------------------------------------

// Makes `file` impossible to delete: immutable where this process may set that, else its folder
// read-only (which stops an ordinary user, not root). False when neither is possible here.
bool SetUndeletable(const fs::path& file, bool on) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        const bool done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        if (done) return true;
    } else if (fd >= 0) {
        close(fd);
    }
    if (geteuid() == 0) return false;
    fs::permissions(file.parent_path(),
                    on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
    return true;
}

class OldCopyTest : public WriteTest, public ::testing::WithParamInterface<bool> {};

// The new pack is installed; the result says the old copy stays and where, and so does every
// import after it until the copy can go.
TEST_P(OldCopyTest, ThatCannotBeRemovedIsNamedByEveryImportUntilItGoes) {
    options.allowExchange = GetParam();
    ASSERT_TRUE(Import(Archive("v1.mcaddon", Addon("[1, 0, 0]", 'a'))).ok);
    const fs::path stuck = games / "resource_packs/Pack/textures/t0";
    if (!SetUndeletable(stuck, true)) GTEST_SKIP() << "no way to make a file undeletable here";

    const auto result = Import(Archive("v2.mcaddon", Addon("[2, 0, 0]", 'b')));
    fs::path leftover;
    for (const auto& e : fs::directory_iterator(games / "resource_packs")) {
        if (e.path().filename().string().starts_with(".maroway-")) leftover = e.path();
    }
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_FALSE(leftover.empty());
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_TRUE(Contains(result.warnings[0], "could not remove \"" + leftover.string() + "\""))
        << result.warnings[0];
    EXPECT_TRUE(Contains(result.warnings[0], "installed")) << result.warnings[0];
    EXPECT_EQ(ReadFile(games / "resource_packs/Pack/textures/t0"), std::string(3000, 'b'));
    EXPECT_FALSE(fs::exists(leftover / "manifest.json"))
        << "the copy that stays still passes for the pack";

    const auto next = Import(Archive("v3.mcaddon", Addon("[3, 0, 0]", 'c')));
    ASSERT_TRUE(next.ok) << next.error;
    ASSERT_FALSE(next.warnings.empty());
    EXPECT_TRUE(Contains(next.warnings[0], leftover.string())) << next.warnings[0];

    // The user removes the pack: the copy that stays is never brought back in its place.
    fs::remove_all(games / "resource_packs/Pack");
    EXPECT_FALSE(AddonImporter::RecoverLeftovers(games).warnings.empty());
    EXPECT_FALSE(fs::exists(games / "resource_packs/Pack"));

    ASSERT_TRUE(SetUndeletable(leftover / "textures/t0", false));
    const auto settled = AddonImporter::RecoverLeftovers(games);
    EXPECT_TRUE(settled.warnings.empty()) << settled.warnings.front();
    EXPECT_FALSE(fs::exists(leftover));
}

INSTANTIATE_TEST_SUITE_P(Swap, OldCopyTest, ::testing::Values(true, false), [](const auto& tc) {
    return std::string(tc.param ? "Exchange" : "RenameAside");
});

// ---- advice ----------------------------------------------------------------------------------------

struct AdviceCase {
    int err;
    const char* says;
};

// Each cause gets the advice that helps with it; only a full disk is told to free space.
TEST(DiskAdviceTest, FitsTheCause) {
    const AdviceCase cases[] = {
        {ENOSPC, "Free some disk space"},
        {EDQUOT, "Free some disk space"},
        {ENAMETOOLONG, "shorter save name"},
        {EMFILE, "ulimit -n"},
        {ENFILE, "open-file limit"},
        {EROFS, "read-only file system"},
        {EACCES, "permissions"},
        {EPERM, "immutable"},
        {EIO, "check the disk"},
        {ENOLCK, "lock service"},
        {ENOMEM, "memory"},
    };
    for (const auto& c : cases) {
        const std::string advice = desktop::DiskAdvice(c.err);
        EXPECT_TRUE(Contains(advice, c.says)) << c.err << ": " << advice;
        if (c.err != ENOSPC && c.err != EDQUOT) {
            EXPECT_FALSE(Contains(advice, "disk space")) << c.err << ": " << advice;
        }
    }
    const std::string clash = desktop::CaseClashError("/g/resource_packs/P/a.png", EEXIST);
    EXPECT_TRUE(Contains(clash, "differ only in letter case")) << clash;
    EXPECT_FALSE(Contains(clash, "disk space")) << clash;
}

// Under a memory limit the advice is to raise it: closing other programs does not help then.
TEST(DiskAdviceTest, OutOfMemoryUnderALimitNamesTheLimit) {
    constexpr rlim_t kCap = RLIM_INFINITY - 1;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // A limit no mapping reaches (sanitizers reserve tens of TiB), so only the message changes.
        const rlimit limit{kCap, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
        const std::string text = desktop::OutOfMemoryError() + "\n" + desktop::DiskAdvice(ENOMEM);
        (void)!write(out[1], text.data(), text.size());
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "cannot set a memory limit here";
    // The session's own cgroup limit, when lower, is the one named.
    for (const auto& line : {text.substr(0, text.find('\n')), text.substr(text.find('\n') + 1)}) {
        EXPECT_TRUE(Contains(line, "This process may use at most ")) << line;
        EXPECT_TRUE(Contains(line, " MiB")) << line;
        EXPECT_FALSE(Contains(line, "Close other programs")) << line;
    }
}

// A write that fails half-way through an entry (here the file-size limit; a full disk alike) is
// reported with its own cause, changes nothing, and leaves no archive entry open behind it (the
// leak checker of the sanitizer build sees to that).
TEST_F(WriteTest, WriteThatFailsMidEntryIsReportedWithItsCause) {
    std::vector<ZipItem> items{{"manifest.json", Manifest("Big", kUuid, "[1, 0, 0]")},
                               {"textures/big.png", std::string(1 << 20, 'b')}};
    const fs::path archive = Archive("big.mcpack", items);
    const auto before = Snapshot(games);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{256 << 10, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    options.threads = 1;
    const auto result = Import(archive);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(Contains(result.error, (games / "resource_packs/Pack/textures/big.png").string()))
        << result.error;
    EXPECT_TRUE(Contains(result.error, "ulimit -f")) << result.error;
    EXPECT_FALSE(Contains(result.error, "disk space")) << result.error;
    EXPECT_EQ(Snapshot(games), before);
}

TEST_F(WriteTest, GamesFolderThatIsAFileIsCalledAFile) {
    options.gamesDir = tmp.Path() / "com.mojang.txt";
    WriteFile(options.gamesDir, "not a folder");
    const auto result = Import(Archive("a.mcaddon", Addon("[1, 0, 0]", 'a')));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(Contains(result.error, "is a file, not a folder")) << result.error;
    EXPECT_FALSE(Contains(result.error, "not found")) << result.error;
}

// The window has no flags: only the command's advice names --games-dir.
TEST_F(WriteTest, AdviceForAMissingGamesFolderNamesTheFlagOnlyFromTheCommandLine) {
    const std::string file = (tmp.Path() / "com.mojang.txt").string();
    WriteFile(file, "not a folder");
    for (const bool commandLine : {false, true}) {
        for (const std::string& games : {file, (tmp.Path() / "nowhere").string()}) {
            options.gamesDir = games;
            options.fromCommandLine = commandLine;
            const auto result = Import(Archive("a.mcaddon", Addon("[1, 0, 0]", 'a')));
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(Contains(result.error, games)) << result.error;
            EXPECT_TRUE(commandLine || Contains(result.error, "the game once")) << result.error;
            EXPECT_EQ(Contains(result.error, "--games-dir"), commandLine) << result.error;
        }
    }
}

}  // namespace
