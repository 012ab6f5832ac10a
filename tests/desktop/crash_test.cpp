// A child process killed at every step of an import leaves the old pack or the new one, and the
// next import settles whatever was left over. For an .mcaddon that holds for its packs as a set:
// never the behaviour pack new beside the resource pack old.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>

#include "desktop/addon_importer.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

constexpr const char* kUuid = "12345678-1234-1234-1234-123456789abc";
constexpr const char* kBehaviourUuid = "87654321-4321-4321-4321-cba987654321";

// Version v of the pack; with `addon`, an .mcaddon of a resource pack and a behaviour pack.
std::vector<ZipItem> Version(int v, int files, bool addon = false) {
    const std::string version = "[" + std::to_string(v) + ", 0, 0]";
    const std::string rp = addon ? "RP/" : "";
    std::vector<ZipItem> items{{rp + "manifest.json", Manifest("Pack", kUuid, version)}};
    if (addon) items.push_back({"BP/manifest.json", Manifest("Pack BP", kBehaviourUuid, version, "data")});
    std::mt19937 rng(static_cast<unsigned>(v));
    for (int i = 0; i < files; ++i) {
        const std::string folder = addon && i % 2 ? "BP/scripts/" : rp + "textures/";
        items.push_back({folder + "t" + std::to_string(i) + ".png",
                         std::string(static_cast<std::size_t>(1000 + rng() % 3000), static_cast<char>('a' + v))});
    }
    return items;
}

// The games folder as the game sees it: a category folder made for a first pack may stay, empty,
// as the game's own would, so empty top-level folders are left out.
std::map<std::string, std::string> Settled(const fs::path& games) {
    auto snapshot = Snapshot(games);
    for (const auto& e : fs::directory_iterator(games)) {
        if (e.is_directory() && fs::is_empty(e.path())) snapshot.erase(e.path().filename().string());
    }
    return snapshot;
}

struct CrashCase {
    bool exchange;
    bool installedBefore;
    bool addon = false;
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
            if (!result.ok) std::fprintf(stderr, "%s\n", result.error.c_str());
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
    const bool addon = GetParam().addon;
    const fs::path oldArchive = tmp.Path() / (addon ? "old.mcaddon" : "old.mcpack");
    newArchive = tmp.Path() / (addon ? "new.mcaddon" : "new.mcpack");
    WriteZip(oldArchive, Version(1, 12, addon));
    WriteZip(newArchive, Version(2, 16, addon));
    desktop::ImportOptions options;
    options.gamesDir = templateGames;
    if (GetParam().installedBefore) {
        ASSERT_TRUE(desktop::AddonImporter().Import(oldArchive, "Pack", options).ok);
    }
    fs::copy(templateGames, referenceGames, fs::copy_options::recursive);
    options.gamesDir = referenceGames;
    ASSERT_TRUE(desktop::AddonImporter().Import(newArchive, "Pack", options).ok);
    const auto newState = Settled(referenceGames);
    const auto oldState = Settled(templateGames);

    games = tmp.Path() / "com.mojang";
    int killed = 0;
    for (int step = 1; step < 200; ++step) {
        fs::remove_all(games);
        fs::copy(templateGames, games, fs::copy_options::recursive);
        const bool wasKilled = ImportKilledAt(step);
        const auto report = desktop::AddonImporter::RecoverLeftovers(games);
        EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
        const auto now = Settled(games);
        EXPECT_TRUE(now == newState || now == oldState) << "mixed state after a kill at step " << step;
        for (const auto& e : fs::recursive_directory_iterator(games)) {
            EXPECT_FALSE(e.path().filename().string().starts_with(".maroway")) << e.path();
        }
        if (!wasKilled) break;  // the import ran to its end: every step has been tried
        ++killed;
    }
    EXPECT_GT(killed, 16) << "the kill points should cover every file and every rename";
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashTest,
                         ::testing::Values(CrashCase{true, true}, CrashCase{false, true}, CrashCase{true, false},
                                           CrashCase{true, true, true}, CrashCase{false, true, true},
                                           CrashCase{true, false, true}),
                         [](const auto& tc) {
                             return std::string(tc.param.addon ? "Addon" : "Pack") +
                                    (tc.param.exchange ? "Exchange" : "RenameAside") +
                                    (tc.param.installedBefore ? "OverInstalled" : "Fresh");
                         });

}  // namespace
