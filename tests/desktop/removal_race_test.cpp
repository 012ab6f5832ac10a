// A removal and an import of the same pack started at one moment in two processes: whichever takes
// the games folder first, the removal reports the version it moved to the trash, and what stays
// installed is the import's, never the pack the user removed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "desktop/addon_importer.h"
#include "desktop/installed_content.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

// Both archives carry this one uuid, so the import of v2 and the removal aim at the same pack.
constexpr const char* kUuid = "12345678-1234-4234-8234-123456789abc";

// Children that all start their work when the parent closes the barrier's write end.
class Barrier {
public:
    Barrier() {
        // With no pipe both ends stay -1: the destructor skips them, and a child's read fails at
        // once, so its body runs without waiting.
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Barrier() {
        for (const int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // The child closes its copy of the write end because a pipe reports end of file only once
    // every copy is closed. It leaves by _exit, so objects copied by the fork are not destroyed a
    // second time.
    pid_t Start(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds_[1]);
            char byte;
            while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(body());
        }
        return pid;
    }
    void Release() {
        ::close(fds_[1]);
        // Marked closed, so the destructor does not close a number that may since belong to
        // another file.
        fds_[1] = -1;
    }

private:
    int fds_[2];
};

// A child ended by a signal gives -1, so a crash fails the check for 0 just as an error exit does.
int ExitCode(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A text holding neither version gives "?", which matches no expected version.
std::string VersionIn(const fs::path& folder) {
    const std::string text = ReadFile(folder / "manifest.json");
    return text.find("[2, 0, 0]") != std::string::npos   ? "2.0.0"
           : text.find("[1, 0, 0]") != std::string::npos ? "1.0.0"
                                                         : "?";
}

TEST(RemovalRace, TheRemovalReportsWhatItTrashedAndNeverTakesTheImportsCopyUnsaid) {
    TempDir tmp;
    const fs::path v1 = tmp.Path() / "v1.mcpack", v2 = tmp.Path() / "v2.mcpack";
    WriteZip(v1, {{"manifest.json", Manifest("Pack", kUuid, "[1, 0, 0]")}});
    WriteZip(v2, {{"manifest.json", Manifest("Pack", kUuid, "[2, 0, 0]")},
                  {"textures/a.png", std::string(50000, 'a')}});
    // Nothing fixes which process wins a round, so the race is repeated, each time in a folder of
    // its own.
    for (int round = 0; round < 20; ++round) {
        const fs::path games = tmp.Path() / std::to_string(round) / "com.mojang";
        // The children share no memory with the parent, so the removal's answer comes back through
        // this file: the version, a line break, then the trashed path.
        const fs::path said = games.parent_path() / "removed";
        fs::create_directories(games);
        desktop::ImportOptions options;
        options.gamesDir = games;
        options.threads = 1;
        // Version 1.0.0 is in place before either child starts, so the removal has something to
        // find in both orders.
        ASSERT_TRUE(desktop::AddonImporter().Import(v1, "Pack", options).ok);
        desktop::TrashOptions trash;
        trash.homeTrash = games.parent_path() / "Trash";

        Barrier barrier;
        const pid_t importer = barrier.Start(
            [&] { return desktop::AddonImporter().Import(v2, "Pack", options).ok ? 0 : 1; });
        const pid_t remover = barrier.Start([&] {
            const auto outcome = desktop::RemoveInstalled(games, kUuid, trash);
            if (outcome.status != desktop::RemoveOutcome::Status::Removed) return 1;
            WriteFile(said,
                      outcome.matches.front().version.text + "\n" + outcome.trash.trashed.string());
            return 0;
        });
        barrier.Release();
        ASSERT_EQ(ExitCode(importer), 0);
        ASSERT_EQ(ExitCode(remover), 0);

        const std::string text = ReadFile(said);
        const std::string reported = text.substr(0, text.find('\n'));
        const fs::path trashed = text.substr(text.find('\n') + 1);
        const std::string when = "in round " + std::to_string(round);
        EXPECT_EQ(VersionIn(trashed), reported)
            << "the removal said one version, trashed another " << when;
        const fs::path installed = games / "resource_packs/Pack";
        if (fs::exists(installed)) {
            // The removal ran first: the import put its own copy in afterwards.
            EXPECT_EQ(reported, "1.0.0") << when;
            EXPECT_EQ(VersionIn(installed), "2.0.0") << when;
        } else {
            // The import ran first: 2.0.0 had replaced 1.0.0 when the removal took it, so nothing
            // is left installed.
            EXPECT_EQ(reported, "2.0.0") << when;
        }
    }
}

}  // namespace
