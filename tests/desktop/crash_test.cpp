// A child process killed at every step of an import leaves the old pack or the new one, and the
// next import settles whatever was left over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "desktop/addon_importer.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

constexpr const char* kUuid = "12345678-1234-1234-1234-123456789abc";

std::vector<ZipItem> Version(int v, int files) {
    std::vector<ZipItem> items{{"manifest.json", Manifest("Pack", kUuid, "[" + std::to_string(v) + ", 0, 0]")}};
    std::mt19937 rng(static_cast<unsigned>(v));
    for (int i = 0; i < files; ++i) {
        items.push_back({"textures/t" + std::to_string(i) + ".png",
                         std::string(static_cast<std::size_t>(1000 + rng() % 3000), static_cast<char>('a' + v))});
    }
    return items;
}

struct CrashCase {
    bool exchange;
    bool installedBefore;
};

class CrashTest : public ::testing::TestWithParam<CrashCase> {
protected:
    // Imports in a child that kills itself at the `killAt`-th step; true if it was killed.
    bool ImportKilledAt(int killAt) {
        const pid_t pid = fork();
        if (pid == 0) {
            desktop::ImportOptions options;
            options.gamesDir = games;
            options.threads = 1;
            options.allowExchange = GetParam().exchange;
            int steps = 0;
            options.checkpoint = [&](std::string_view) {
                if (++steps == killAt) raise(SIGKILL);
            };
            const auto result = desktop::AddonImporter().Import(newArchive, "Pack", options);
            _exit(result.ok ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "import failed at step " << killAt;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    TempDir tmp;
    fs::path games;
    fs::path newArchive;
};

TEST_P(CrashTest, KilledAtAnyStepLeavesTheOldPackOrTheNewOne) {
    const fs::path templateGames = tmp.Path() / "template/com.mojang";
    const fs::path referenceGames = tmp.Path() / "reference/com.mojang";
    fs::create_directories(templateGames);
    fs::create_directories(referenceGames);
    const fs::path oldArchive = tmp.Path() / "old.mcpack";
    newArchive = tmp.Path() / "new.mcpack";
    WriteZip(oldArchive, Version(1, 12));
    WriteZip(newArchive, Version(2, 16));
    desktop::ImportOptions options;
    options.gamesDir = templateGames;
    if (GetParam().installedBefore) {
        ASSERT_TRUE(desktop::AddonImporter().Import(oldArchive, "Pack", options).ok);
    }
    options.gamesDir = referenceGames;
    ASSERT_TRUE(desktop::AddonImporter().Import(newArchive, "Pack", options).ok);
    const auto newPack = Snapshot(referenceGames / "resource_packs/Pack");
    const auto oldState = Snapshot(templateGames);

    games = tmp.Path() / "com.mojang";
    int killed = 0;
    for (int step = 1; step < 200; ++step) {
        fs::remove_all(games);
        fs::copy(templateGames, games, fs::copy_options::recursive);
        const bool wasKilled = ImportKilledAt(step);
        desktop::AddonImporter::RecoverLeftovers(games);
        const fs::path pack = games / "resource_packs/Pack";
        const bool isNew = fs::exists(pack) && Snapshot(pack) == newPack;
        auto now = Snapshot(games);
        // A category folder made for the first pack may stay, empty, as the game's own would.
        if (!oldState.count("resource_packs") && now.size() == oldState.size() + 1) now.erase("resource_packs");
        const bool isOld = now == oldState;
        EXPECT_TRUE(isNew || isOld) << "mixed state after a kill at step " << step;
        if (isNew) {
            for (const auto& e : fs::recursive_directory_iterator(games)) {
                EXPECT_FALSE(e.path().filename().string().starts_with(".maroway")) << e.path();
            }
        }
        if (!wasKilled) break;  // the import ran to its end: every step has been tried
        ++killed;
    }
    EXPECT_GT(killed, 16) << "the kill points should cover every file and every rename";
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashTest,
                         ::testing::Values(CrashCase{true, true}, CrashCase{false, true}, CrashCase{true, false}),
                         [](const auto& tc) {
                             return std::string(tc.param.exchange ? "Exchange" : "RenameAside") +
                                    (tc.param.installedBefore ? "OverInstalled" : "Fresh");
                         });

}  // namespace
