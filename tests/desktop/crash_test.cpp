// A child process killed at every step of an import leaves the old pack or the new one, and the
// next import settles whatever was left over. For an .mcaddon that holds for its packs as a set:
// never the behaviour pack new beside the resource pack old.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "desktop/addon_importer.h"
#include "desktop/installed_content.h"
#include "desktop/installed_content_class.h"
#include "desktop/world_packs.h"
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
    if (addon)
        items.push_back({"BP/manifest.json", Manifest("Pack BP", kBehaviourUuid, version, "data")});
    std::mt19937 rng(static_cast<unsigned>(v));
    for (int i = 0; i < files; ++i) {
        const std::string folder = addon && i % 2 ? "BP/scripts/" : rp + "textures/";
        items.push_back({folder + "t" + std::to_string(i) + ".png",
                         std::string(static_cast<std::size_t>(1000 + rng() % 3000),
                                     static_cast<char>('a' + v))});
    }
    return items;
}

// The games folder as the game sees it: a category folder made for a first pack may stay, empty,
// as the game's own would, so empty top-level folders are left out.
std::map<std::string, std::string> Settled(const fs::path& games) {
    auto snapshot = Snapshot(games);
    for (const auto& e : fs::directory_iterator(games)) {
        if (e.is_directory() && fs::is_empty(e.path()))
            snapshot.erase(e.path().filename().string());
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
    using Checkpoint = std::function<void(std::string_view)>;

    // Runs `body` in a child that kills itself at the `killAt`-th checkpoint; true if it was killed.
    static bool KilledAt(int killAt, const std::function<bool(const Checkpoint&)>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::atomic<int> steps{0};  // the unpacking threads all pass the checkpoint
            const bool ok = body([&](std::string_view) {
                if (++steps == killAt) raise(SIGKILL);
            });
            _exit(ok ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed at step " << killAt;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    bool ImportKilledAt(int killAt) {
        return KilledAt(killAt, [&](const Checkpoint& checkpoint) {
            desktop::ImportOptions options;
            options.gamesDir = games;
            options.allowExchange = GetParam().exchange;
            options.checkpoint = checkpoint;
            const auto result = desktop::AddonImporter().Import(newArchive, "Pack", options);
            if (!result.ok) std::fprintf(stderr, "%s\n", result.error.c_str());
            return result.ok;
        });
    }

    // The games folder before the import (templateGames, oldState) and after it (newState).
    void SetUp() override {
        templateGames = tmp.Path() / "template/com.mojang";
        const fs::path referenceGames = tmp.Path() / "reference/com.mojang";
        fs::create_directories(templateGames);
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
        fs::create_directories(referenceGames.parent_path());
        fs::copy(templateGames, referenceGames, fs::copy_options::recursive);
        options.gamesDir = referenceGames;
        ASSERT_TRUE(desktop::AddonImporter().Import(newArchive, "Pack", options).ok);
        newState = Settled(referenceGames);
        oldState = Settled(templateGames);
        games = tmp.Path() / "com.mojang";
    }

    void Restore(const fs::path& from) {
        fs::remove_all(games);
        fs::copy(from, games, fs::copy_options::recursive);
    }

    // After a full settling pass: the whole old state or the whole new one, and no leftovers.
    void ExpectSettled(const std::string& when) {
        const auto report = desktop::AddonImporter::RecoverLeftovers(games);
        EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
        const auto now = Settled(games);
        EXPECT_TRUE(now == newState || now == oldState) << "mixed state after a kill " << when;
        for (const auto& e : fs::recursive_directory_iterator(games)) {
            EXPECT_FALSE(e.path().filename().string().starts_with(".maroway"))
                << e.path() << " " << when;
        }
    }

    TempDir tmp;
    fs::path templateGames;
    fs::path games;
    fs::path newArchive;
    std::map<std::string, std::string> oldState, newState;
};

TEST_P(CrashTest, KilledAtAnyStepLeavesTheOldPackOrTheNewOne) {
    int killed = 0;
    for (int step = 1; step < 200; ++step) {
        Restore(templateGames);
        const bool wasKilled = ImportKilledAt(step);
        ExpectSettled("at step " + std::to_string(step));
        if (!wasKilled) break;  // the import ran to its end: every step has been tried
        ++killed;
    }
    EXPECT_GT(killed, 16) << "the kill points should cover every file and every rename";
}

bool HasJournal(const fs::path& games) {
    for (const auto& e : fs::recursive_directory_iterator(games)) {
        if (e.path().filename().string().starts_with(".maroway-journal.")) return true;
    }
    return false;
}

// The settling pass is killed too, at each of its steps, after an import killed at each step that
// leaves its swaps written down: the next pass still settles the set as a whole. (The interrupted
// state is made afresh each time: a copy of it would not do, see the test after this one.)
TEST_P(CrashTest, SettlingKilledAtAnyStepIsFinishedByTheNextOne) {
    int settlingKilled = 0;
    for (int step = 1; step < 200; ++step) {
        Restore(templateGames);
        if (!ImportKilledAt(step)) break;
        if (!HasJournal(games)) continue;
        for (int settleStep = 1; settleStep < 50; ++settleStep) {
            Restore(templateGames);
            ASSERT_TRUE(ImportKilledAt(step));
            const bool wasKilled = KilledAt(settleStep, [&](const Checkpoint& checkpoint) {
                return desktop::AddonImporter::RecoverLeftovers(games, checkpoint).warnings.empty();
            });
            ExpectSettled("at import step " + std::to_string(step) + ", settling step " +
                          std::to_string(settleStep));
            if (!wasKilled) break;
            ++settlingKilled;
        }
    }
    EXPECT_GT(settlingKilled, 4) << "the settling pass should have been killed between its swaps";
}

// A games folder copied back in mid-import holds other folders than its journal names: they are
// left as they were and the pass says so, rather than guess which copy is the only one.
TEST_P(CrashTest, JournalThatNoLongerMatchesItsFoldersIsReportedAndLeftAlone) {
    const fs::path copy = tmp.Path() / "copy";
    for (int step = 1; step < 200; ++step) {
        Restore(templateGames);
        ASSERT_TRUE(ImportKilledAt(step));
        if (HasJournal(games)) break;
    }
    // The original stays (moved aside), so that no folder of the copy can reuse one of its inodes.
    fs::copy(games, copy, fs::copy_options::recursive);
    fs::rename(games, tmp.Path() / "original");
    fs::rename(copy, games);
    auto before = Snapshot(games);
    before.erase(
        ".maroway-lock");  // the killed import's lock file, which the pass takes and removes
    const auto report = desktop::AddonImporter::RecoverLeftovers(games);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("no longer matches the folders"), std::string::npos)
        << report.warnings[0];
    EXPECT_EQ(Snapshot(games), before);
}

// Where each uuid is installed, and at which version.
std::multimap<std::string, std::string> VersionsByUuid(const fs::path& games) {
    std::multimap<std::string, std::string> found;
    for (const auto& e : desktop::ListInstalled(games)) found.emplace(e.uuid, e.version.text);
    return found;
}

// The packs of the set are both there at one version, or both gone.
void ExpectOneVersionOfTheSet(const fs::path& games, const std::string& when) {
    const auto now = VersionsByUuid(games);
    ASSERT_LE(now.count(kUuid), 1u) << when;
    ASSERT_EQ(now.count(kUuid), now.count(kBehaviourUuid)) << when;
    if (now.count(kUuid)) {
        EXPECT_EQ(now.find(kUuid)->second, now.find(kBehaviourUuid)->second) << when;
    }
}

// Both packs of the set switched on in a world, each found in a listing made before the games
// folder was settled (as a page or a command finds it): the world's lists hold each pack at the
// version that is installed once the folder is settled.
void ExpectSwitchedOnAtTheInstalledVersions(const fs::path& games, const std::string& when) {
    const fs::path world = games / "minecraftWorlds/w";
    fs::create_directories(world);
    WriteFile(world / "level.dat", "");
    desktop::ListOptions light;
    light.sizes = false;
    const auto before = desktop::ListInstalled(games, light);
    for (const char* uuid : {kUuid, kBehaviourUuid}) {
        const auto pack = desktop::FindInstalled(before, uuid);
        if (!pack) continue;  // not there, or in two folders, until the folder is settled
        desktop::SwitchRequest request;
        request.world = "w";
        const auto result = desktop::SwitchPack(games, *pack, request);
        EXPECT_TRUE(result.Ok() || result.error.find("no longer installed") != std::string::npos)
            << when << ": " << result.error;
    }
    ExpectOneVersionOfTheSet(games, when);
    for (const auto& e : desktop::ListInstalled(games, light)) {
        if (e.kind == desktop::PackKind::World) continue;
        const char* list = e.kind == desktop::PackKind::Behavior ? "world_behavior_packs.json"
                                                                 : "world_resource_packs.json";
        if (!fs::exists(world / list)) continue;
        for (const auto& entry : nlohmann::json::parse(ReadFile(world / list))) {
            if (entry["pack_id"] != e.uuid) continue;
            EXPECT_EQ(entry["version"], nlohmann::json(e.version.numbers))
                << e.uuid << " is on at another version than the installed " << e.version.text
                << ", " << when;
        }
    }
}

// An .mcaddon import killed at any step, then the first reader of the games folder, whichever it
// is (the app's start, list, an import, remove, a switch in a world): each uuid is in one folder at
// one version (the set's), and a pack the user removes then stays removed whatever import comes
// next (not put back by the settling of the killed one).
TEST_P(CrashTest, TheFirstReaderAfterAKillSettlesAndARemovedPackStaysRemoved) {
    if (!GetParam().addon) GTEST_SKIP() << "a set of packs is what a kill can leave mixed";
    using Status = desktop::RemoveOutcome::Status;
    const fs::path other = tmp.Path() / "other.mcpack";
    WriteZip(other, {{"manifest.json",
                      Manifest("Other", "0000000a-0000-4000-8000-000000000001", "[1, 0, 0]")}});
    desktop::ImportOptions options;
    options.gamesDir = games;
    int killed = 0;
    for (int step = 1; step < 200 && killed + 1 == step; ++step) {
        for (const std::string first : {"start", "list", "import", "enable", "remove"}) {
            Restore(templateGames);
            if (!ImportKilledAt(step)) break;
            const std::string when = first + " after a kill at step " + std::to_string(step);
            if (first == "start") {
                desktop::DesktopSettings settings;
                settings.headless = true;
                settings.gamesDir = games;
                desktop::RegisterInstalledContentClass(settings);
                desktop::UnregisterInstalledContentClass();
                ExpectOneVersionOfTheSet(games, when);
            } else if (first == "list") {
                desktop::ListSettled(games, {}, [](desktop::InstalledEntry) {});
                ExpectOneVersionOfTheSet(games, when);
            } else if (first == "enable") {
                ExpectSwitchedOnAtTheInstalledVersions(games, when);
            } else if (first == "import") {
                ASSERT_TRUE(desktop::AddonImporter().Import(other, "", options).ok);
                ExpectOneVersionOfTheSet(games, when);
            } else {
                desktop::TrashOptions trash;
                trash.homeTrash = tmp.Path() / "Trash";
                const auto removed = desktop::RemoveInstalled(games, kUuid, trash);
                ASSERT_NE(removed.status, Status::Failed) << when << ": " << removed.trash.error;
                ASSERT_TRUE(desktop::AddonImporter().Import(other, "", options).ok);
                const auto now = VersionsByUuid(games);
                EXPECT_EQ(now.count(kUuid), 0u) << "the removed pack came back, " << when;
                if (removed.status == Status::Removed) {
                    ASSERT_EQ(now.count(kBehaviourUuid), 1u) << when;
                    EXPECT_EQ(now.find(kBehaviourUuid)->second,
                              removed.matches.front().version.text)
                        << "the pack removed was not at the behaviour pack's version, " << when;
                }
                ++killed;
            }
        }
    }
    EXPECT_GT(killed, 16) << "the kill points should cover every file and every rename";
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashTest,
                         ::testing::Values(CrashCase{true, true}, CrashCase{false, true},
                                           CrashCase{true, false}, CrashCase{true, true, true},
                                           CrashCase{false, true, true},
                                           CrashCase{true, false, true}),
                         [](const auto& tc) {
                             return std::string(tc.param.addon ? "Addon" : "Pack") +
                                    (tc.param.exchange ? "Exchange" : "RenameAside") +
                                    (tc.param.installedBefore ? "OverInstalled" : "Fresh");
                         });

}  // namespace
