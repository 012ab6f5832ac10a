// Moving a pack to the freedesktop.org trash: one rename, a .trashinfo a file manager can restore
// from, the trash of the item's own file system, and failures that change nothing.
#include "desktop/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::Snapshot;
using desktop_test::TempDir;

// Creates the parent folders first, so a test can name a file in a folder that does not exist yet.
// An existing file is replaced, and binary mode keeps the bytes as given.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing .trashinfo shows up as a
// failed comparison in the test.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `body` as a user that permissions apply to: as root, in a child that has dropped to
// "nobody" (root writes into read-only folders). Returns the result's error text.
std::string Unprivileged(const std::function<std::string()>& body) {
    // An ordinary user is already bound by permissions, so the body runs in this process.
    if (::geteuid() != 0) return body();
    // After the fork the child has its own copy of memory, so the error text can only come back
    // through a pipe.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // This text stands if either drop fails; the body then does not run with root's rights.
        std::string error = "setuid failed";
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) error = body();
        // _exit ends the child here. Returning would run the rest of the test a second time, and a
        // normal exit could flush buffered output inherited from the parent twice.
        if (::write(fds[1], error.data(), error.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string error;
    char buffer[512];
    // Reads to the end of the stream before waiting for the child: a text larger than the pipe's
    // buffer would block the child's write while the parent waited. The end is only seen because
    // the parent closed its own write end above.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return error;
}

// The home trash lies in the same temporary folder as the packs, so a move into it stays on one
// file system.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        // The space, the two-byte letter and the percent sign each have to be escaped in the Path
        // line of the .trashinfo.
        pack = games / "resource_packs" / "Crystal Caves é%";
        Write(pack / "manifest.json", "{}");
        Write(pack / "textures/a.png", "png");
        // A neighbour in the same folder, which moving the pack must leave alone.
        Write(games / "resource_packs/Other/manifest.json", "{}");
        // Only the path is set; the folder is not created, so the first move has to make it.
        options.homeTrash = tmp.Path() / "data/Trash";
        options.now = 1766620800;  // a fixed moment; the date is written in local time
    }

    TempDir tmp;
    fs::path games, pack;
    desktop::TrashOptions options;
};

TEST_F(TrashTest, MovesTheFolderAndWritesItsTrashInfo) {
    const auto before = Snapshot(pack);
    const auto result = desktop::MoveToTrash(pack, options);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.trash, options.homeTrash);
    EXPECT_EQ(result.trashed, options.homeTrash / "files" / "Crystal Caves é%");
    EXPECT_EQ(result.info, options.homeTrash / "info" / "Crystal Caves é%.trashinfo");
    EXPECT_FALSE(fs::exists(pack));
    EXPECT_EQ(Snapshot(result.trashed), before);
    EXPECT_TRUE(fs::exists(games / "resource_packs/Other/manifest.json"));

    const std::string info = Read(result.info);
    // The expected date goes through the same local time conversion, so the test holds in any time
    // zone.
    std::tm local{};
    ::localtime_r(&options.now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // The temporary folder may be reached through a symlink, and Path is expected with links
    // resolved. The parent is resolved because the pack itself has already gone.
    const std::string canonical = fs::canonical(games).string();
    // The space becomes %20, the letter's UTF-8 bytes C3 A9 become %C3%A9 and the percent sign
    // becomes %25, while the slashes stay.
    EXPECT_EQ(info, "[Trash Info]\nPath=" + canonical +
                        "/resource_packs/Crystal%20Caves%20%C3%A9%25\nDeletionDate=" + date + "\n");
    EXPECT_TRUE(std::regex_search(
        info, std::regex("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")));
    // The mask leaves out the set-id and sticky bits; what remains must be 0700, closed to other
    // users.
    EXPECT_EQ(fs::status(options.homeTrash / "info").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(TrashTest, ASecondItemOfTheSameNameGetsItsOwnSlot) {
    ASSERT_TRUE(desktop::MoveToTrash(pack, options).Ok());
    // The first move freed the original path, so this creates a new pack under the same name.
    Write(pack / "manifest.json", "second");
    // A file in files/ without its info (left by another tool) is passed by, not overwritten.
    Write(options.homeTrash / "files" / "Crystal Caves é%.2", "stray");
    const auto second = desktop::MoveToTrash(pack, options);
    ASSERT_TRUE(second.Ok()) << second.error;
    // The first pack holds the plain name and the stray file holds .2, so the next free slot is
    // .3.
    EXPECT_EQ(second.trashed.filename(), "Crystal Caves é%.3");
    EXPECT_EQ(Read(second.trashed / "manifest.json"), "second");
    EXPECT_EQ(Read(options.homeTrash / "files" / "Crystal Caves é%.2"), "stray");
    // Trying slot .2 must not leave an info file that would present the stray as a trashed item.
    EXPECT_FALSE(fs::exists(options.homeTrash / "info" / "Crystal Caves é%.2.trashinfo"));
    EXPECT_TRUE(fs::exists(options.homeTrash / "info" / "Crystal Caves é%.3.trashinfo"));
}

TEST_F(TrashTest, ALinkIsTrashedAsTheLinkNotItsTarget) {
    const fs::path link = games / "resource_packs/Linked";
    fs::create_directory_symlink(pack, link);
    const auto result = desktop::MoveToTrash(link, options);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_TRUE(fs::is_symlink(result.trashed));
    // Had the link been followed, the pack itself would have been moved.
    EXPECT_TRUE(fs::exists(pack / "manifest.json"));
}

TEST_F(TrashTest, AReadOnlyFolderFailsWithItsReasonAndChangesNothing) {
    // Both folders exist beforehand, so the unprivileged user need not create them and the
    // snapshots can match.
    ASSERT_TRUE(fs::create_directories(options.homeTrash / "files"));
    fs::create_directories(options.homeTrash / "info");
    // The trash is open to the unprivileged user; only the pack's folder is read-only.
    for (const fs::path& p : {tmp.Path(), tmp.Path() / "data", options.homeTrash,
                              options.homeTrash / "files", options.homeTrash / "info"})
        fs::permissions(p, fs::perms::all);
    // Other users need read and execute here to reach the pack, whatever the umask left.
    fs::permissions(games, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // No one gets the write bit: renaming an entry out of a folder needs write permission on that
    // folder, so the move must fail here.
    fs::permissions(games / "resource_packs", fs::perms::owner_read | fs::perms::owner_exec |
                                                  fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
    const auto before = Snapshot(tmp.Path());
    const std::string error =
        Unprivileged([&] { return desktop::MoveToTrash(pack, options).error; });
    // Writing is allowed again before the checks; without it an ordinary user could not delete
    // this folder's contents at cleanup.
    fs::permissions(games / "resource_packs", fs::perms::owner_all);
    EXPECT_NE(error.find("cannot move " + pack.string() + " to the trash"), std::string::npos)
        << error;
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    // The snapshot covers the whole temporary folder, so a leftover .trashinfo would show as well
    // as a moved pack.
    EXPECT_EQ(Snapshot(tmp.Path()), before);
}

TEST_F(TrashTest, FailuresSayWhyAndLeaveNoTrashInfo) {
    // With a plain file in its place, the info folder can be neither created nor used.
    Write(options.homeTrash / "info", "a file where the info folder should be");
    // The first two items are wrong in themselves; the third is a good pack that fails because of
    // the trash.
    const std::pair<fs::path, std::string> cases[] = {
        {games / "resource_packs/Missing", "No such file or directory"},
        {games / "resource_packs/..", "it names no file or folder"},
        {pack, "info is not a folder"},
    };
    for (const auto& [item, why] : cases) {
        const auto result = desktop::MoveToTrash(item, options);
        EXPECT_NE(result.error.find(why), std::string::npos) << result.error;
    }
    EXPECT_TRUE(fs::exists(pack / "manifest.json"));
}

// The home trash on another device: the item goes to $topdir/.Trash-$uid of its own file system,
// by a rename. /dev/shm is a separate file system where there is one.
TEST_F(TrashTest, AnItemOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    struct stat shm {
    }, here{};
    // Different st_dev values mean different file systems; a rename cannot cross between them.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(tmp.Path().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system";
    }
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char name[] = "/dev/shm/maroway-trash-XXXXXX";
    ASSERT_TRUE(::mkdtemp(name));
    const fs::path item = fs::path(name) / "Pack";
    Write(item / "manifest.json", "{}");
    const fs::path topTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // Remembered so that the cleanup does not delete a trash the user already had.
    const bool hadTrash = fs::exists(topTrash);
    const auto result = desktop::MoveToTrash(item, options);
    // Not an ASSERT: the cleanup below must run even when the move fails.
    EXPECT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.trash, topTrash);
    EXPECT_TRUE(fs::exists(result.trashed / "manifest.json"));
    EXPECT_NE(Read(result.info).find("Path=" + std::string(name) + "/Pack\n"), std::string::npos);
    // The home trash was offered in the options but must stay unused.
    EXPECT_FALSE(fs::exists(options.homeTrash / "files"));
    fs::remove_all(result.trashed);
    fs::remove(result.info);
    fs::remove_all(name);
    if (!hadTrash) fs::remove_all(topTrash);
}

}  // namespace
