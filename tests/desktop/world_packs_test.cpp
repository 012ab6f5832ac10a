// Switching packs on and off in the game's pack lists: dependencies followed, what is not ours kept
// as it was, lists that cannot be read and worlds open in the game refused with nothing written,
// and a write cut short leaving a whole list.
#include "desktop/world_packs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>

#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktop::PackKind;
using desktop_test::ReadFile;
using desktop_test::TempDir;
using desktop_test::WriteFile;
using nlohmann::json;

// SetUp installs packs under the first four ids; kMissing belongs to no installed pack unless a
// test writes one.
constexpr const char* kGolemRp = "11111111-0000-0000-0000-000000000001";
constexpr const char* kGolemBp = "22222222-0000-0000-0000-000000000002";
constexpr const char* kLonelyBp = "33333333-0000-0000-0000-000000000003";
constexpr const char* kLeavesRp = "44444444-0000-0000-0000-000000000004";
constexpr const char* kMissing = "99999999-0000-0000-0000-000000000009";

// The header version is fixed at 1.2.3, the version Entry() writes, so a list entry made there
// equals one made for the installed pack. `dependencies` is pasted in as raw JSON: Dep() objects
// joined by commas, or an empty text for none.
std::string Manifest(const std::string& name, const std::string& uuid, const std::string& module,
                     const std::string& dependencies) {
    return R"({"format_version": 2, "header": {"name": ")" + name + R"(", "uuid": ")" + uuid +
           R"(", "version": [1, 2, 3]}, "modules": [{"type": ")" + module +
           R"(", "uuid": "00000000-0000-0000-0000-00000000ffff", "version": [1, 0, 0]}],
           "dependencies": [)" +
           dependencies + "]}";
}

// This asks for 1.0.0 while the packs are installed as 1.2.3. The dependency is still expected to
// be followed, and the list to name 1.2.3.
std::string Dep(const std::string& uuid) {
    return R"({"uuid": ")" + uuid + R"(", "version": [1, 0, 0]})";
}

// Each test gets a games folder of its own with four packs and two worlds, none of which has a
// pack list yet. The helpers below go through the same calls a caller of the library would use.
class WorldPacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        // Golem's two packs depend on each other, as an add-on's often do.
        WriteFile(games / "resource_packs/GolemRP/manifest.json",
                  Manifest("Golem RP", kGolemRp, "resources", Dep(kGolemBp)));
        WriteFile(games / "behavior_packs/GolemBP/manifest.json",
                  Manifest("Golem BP", kGolemBp, "data", Dep(kGolemRp)));
        // Lonely needs one pack that is not installed and Golem RP, which itself needs Golem BP.
        // Switching it on therefore covers a missing dependency and an indirect one together.
        WriteFile(games / "behavior_packs/Lonely/manifest.json",
                  Manifest("Lonely", kLonelyBp, "data", Dep(kMissing) + "," + Dep(kGolemRp)));
        WriteFile(games / "resource_packs/Leaves/manifest.json",
                  Manifest("Leaves", kLeavesRp, "resources", ""));
        WriteFile(World() / "levelname.txt", "First World\n");
        WriteFile(World() / "level.dat", std::string(16, '\0'));
        WriteFile(games / "minecraftWorlds/w2/levelname.txt", "Second World\n");
        WriteFile(games / "minecraftWorlds/w2/level.dat", std::string(16, '\0'));
    }

    fs::path World(const std::string& folder = "w1") const {
        return games / "minecraftWorlds" / folder;
    }
    std::vector<desktop::InstalledEntry> Installed() const {
        desktop::ListOptions light;
        light.sizes = false;
        return desktop::ListInstalled(games, light);
    }
    // The lookup is dereferenced unchecked, so the uuid has to name exactly one installed pack. A
    // test with two copies must look its pack up by folder instead.
    desktop::InstalledEntry Pack(const std::string& uuid) const {
        const auto installed = Installed();
        return *desktop::FindInstalled(installed, uuid);
    }
    // An empty `world` asks for the global list. A test that wants an empty world name in a
    // request for a single world has to build the request itself.
    desktop::SwitchResult Switch(const std::string& uuid, bool on, const std::string& world = "w1",
                                 const desktop::SwitchOptions& options = {}) const {
        desktop::SwitchRequest request;
        request.on = on;
        request.global = world.empty();
        request.world = world;
        return desktop::SwitchPack(games, Pack(uuid), request, options);
    }
    // A list as JSON, or null when the file is not there.
    static json List(const fs::path& file) {
        // A missing file gives null and an emptied list gives [], so the tests can tell "never
        // written" from "written with nothing on". A file that is not JSON throws here and fails
        // the test.
        return fs::exists(file) ? json::parse(ReadFile(file)) : json();
    }

    TempDir tmp;
    fs::path games;
};

// One row of the table: the lists before, the switch, and what is expected after. When `error` is
// not empty the two After texts and `missing` are not looked at, so refusal rows leave them empty.
struct SwitchCase {
    const char* name;
    std::optional<std::string> behaviorBefore, resourceBefore;  // nothing: no file
    const char* pack;
    bool on;
    std::string behaviorAfter;  // JSON, "null" for no file
    std::string resourceAfter;
    std::vector<std::string> missing;
    const char* error;  // part of the refusal, or empty
};

// `extra` is raw text placed before the closing brace, so it has to start with its own comma, as
// in `, "subpack": "low"`.
std::string Entry(const std::string& uuid, const std::string& extra = "") {
    return R"({"pack_id": ")" + uuid + R"(", "version": [1, 2, 3])" + extra + "}";
}

// Three entries a switch of another pack must carry over unchanged: an installed pack at an older
// version with a subpack and an unknown key, a pack that is not installed, and a bare number that
// is no entry at all.
const std::string kKept = R"([{"pack_id": ")" + std::string(kLeavesRp) +
                          R"(", "version": [1, 0, 0], "subpack": "high", "note": {"x": 1}},
                            {"pack_id": "not-installed", "version": [9, 9, 9]}, 42])";

class WorldSwitchTable : public WorldPacksTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(WorldSwitchTable, WritesTheListsAsTheGameReadsThem) {
    const SwitchCase& c = GetParam();
    if (c.behaviorBefore) WriteFile(World() / "world_behavior_packs.json", *c.behaviorBefore);
    if (c.resourceBefore) WriteFile(World() / "world_resource_packs.json", *c.resourceBefore);
    // Taken after the starting lists are written, so any difference found later was made by the
    // switch.
    const auto before = desktop_test::Snapshot(World());

    const auto result = Switch(c.pack, c.on);

    // An empty text starts with its closing zero, so this is true only for rows that expect a
    // refusal. The early return matters: the After texts of those rows are empty, and json::parse
    // would throw on them.
    if (*c.error) {
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_EQ(desktop_test::Snapshot(World()), before) << "a refusal writes nothing";
        return;
    }
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(List(World() / "world_behavior_packs.json"), json::parse(c.behaviorAfter));
    EXPECT_EQ(List(World() / "world_resource_packs.json"), json::parse(c.resourceAfter));
    EXPECT_EQ(result.missing, c.missing);
    // Comparing JSON alone would pass a list rewritten with the same content. When nothing was
    // switched the whole world folder has to match, so a rewritten text or a new .bak fails too.
    if (result.switched.empty()) {
        EXPECT_EQ(desktop_test::Snapshot(World()), before);
    }
}

const std::string kGolemBpOn = "[" + Entry(kGolemBp) + "]";
const std::string kGolemRpOn = "[" + Entry(kGolemRp) + "]";

// In the Lonely row kMissing is reported, Golem RP goes into the resource list and brings Golem
// BP, which lands below Lonely. Golem BP points back at Golem RP, which is not added twice. In the
// broken JSON row the text is 13 bytes long and bytes are counted from 1, so its early end is
// reported at byte 14. 1e400 is refused because a double ends near 1.8e308. `kKept.substr(1)`
// drops the opening bracket so that the new entry can be put in front.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldSwitchTable,
    ::testing::Values(
        SwitchCase{"BehaviourPackBringsItsResourcePackAndTheCycleEnds",
                   {},
                   {},
                   kGolemBp,
                   true,
                   kGolemBpOn,
                   kGolemRpOn,
                   {},
                   ""},
        SwitchCase{"MissingDependencyIsNamedAndTheRestSwitchedOn",
                   {},
                   {},
                   kLonelyBp,
                   true,
                   ("[" + Entry(kLonelyBp) + "," + Entry(kGolemBp) + "]"),
                   kGolemRpOn,
                   {kMissing},
                   ""},
        SwitchCase{"OffLeavesTheDependenciesOn",
                   kGolemBpOn,
                   kGolemRpOn,
                   kGolemBp,
                   false,
                   "[]",
                   kGolemRpOn,
                   {},
                   ""},
        SwitchCase{"SamePackTwiceIsAlreadyOnAndNothingIsWritten",
                   {},
                   "[" + Entry(kLeavesRp) + "," + Entry(kLeavesRp) + "]",
                   kLeavesRp,
                   true,
                   "null",
                   ("[" + Entry(kLeavesRp) + "," + Entry(kLeavesRp) + "]"),
                   {},
                   ""},
        SwitchCase{"OffTakesOutEveryCopy",
                   {},
                   "[" + Entry(kLeavesRp) + "," + Entry(kLeavesRp) + "]",
                   kLeavesRp,
                   false,
                   "null",
                   "[]",
                   {},
                   ""},
        SwitchCase{"AnOlderVersionIsBroughtToTheInstalledOne",
                   {},
                   R"([{"pack_id": "44444444-0000-0000-0000-000000000004", "version": [1, 0, 0],
                       "subpack": "low"}])",
                   kLeavesRp,
                   true,
                   "null",
                   ("[" + Entry(kLeavesRp, R"(, "subpack": "low")") + "]"),
                   {},
                   ""},
        SwitchCase{"SubpacksUnknownKeysAndOtherEntriesAreKeptAndTheNewPackGoesOnTop",
                   {},
                   kKept,
                   kGolemRp,
                   true,
                   kGolemBpOn,
                   ("[" + Entry(kGolemRp) + "," + kKept.substr(1)),
                   {},
                   ""},
        SwitchCase{"BrokenJsonIsRefused",
                   {},
                   "[{\"pack_id\": ",
                   kGolemBp,
                   true,
                   "",
                   "",
                   {},
                   "world_resource_packs.json is not JSON the game can read (at byte 14); it was "
                   "left as it is. Mend it, then try again."},
        SwitchCase{"ANumberNoDoubleHoldsIsRefused",
                   "[{\"pack_id\": \"x\", \"size\": 1e400}]",
                   {},
                   kGolemBp,
                   true,
                   "",
                   "",
                   {},
                   "world_behavior_packs.json is not JSON the game can read (a number too large)"},
        SwitchCase{"AListNestedFarDeeperThanAnyIsRefused",
                   {},
                   "[" + std::string(1 << 20, '[') + std::string(1 << 20, ']') + "]",
                   kLeavesRp,
                   true,
                   "",
                   "",
                   {},
                   "world_resource_packs.json is nested deeper than any pack list"},
        SwitchCase{"AListThatIsNoArrayIsRefused",
                   "{\"pack_id\": 1}",
                   {},
                   kGolemBp,
                   false,
                   "",
                   "",
                   {},
                   "world_behavior_packs.json is not a list of packs"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WorldPacksTest, GlobalListTakesResourcePacksOnly) {
    const auto on = Switch(kGolemRp, true, "");
    ASSERT_TRUE(on.Ok()) << on.error;
    // Its behaviour pack dependency has no place among every world's resource packs.
    EXPECT_EQ(List(games / "minecraftpe/global_resource_packs.json"), json::parse(kGolemRpOn));
    // Golem RP depends on Golem BP, yet only one pack may be reported as switched.
    ASSERT_EQ(on.switched.size(), 1u);
    EXPECT_EQ(on.switched[0].name, "Golem RP");
    EXPECT_FALSE(fs::exists(World() / "world_resource_packs.json"));

    const auto refused = Switch(kGolemBp, true, "");
    EXPECT_NE(refused.error.find("only a resource pack can be on for every world; switch \"Golem "
                                 "BP\" on in a world instead"),
              std::string::npos);
    // Switching off is refused as well, and the advice changes from "on" to "off" with the
    // request.
    EXPECT_NE(Switch(kGolemBp, false, "").error.find("switch \"Golem BP\" off in a world instead"),
              std::string::npos);
    EXPECT_TRUE(Switch(kGolemRp, false, "").Ok());
    // The emptied list stays as a file holding [], it is not deleted.
    EXPECT_EQ(List(games / "minecraftpe/global_resource_packs.json"), json::array());
}

TEST_F(WorldPacksTest, NoImportLockNoWrite) {
    desktop::SwitchOptions options;
    // Takes the place of the real lock call and fails as the system's own would: -1 with the
    // reason in errno.
    options.lockCall = [](int) {
        errno = ENOLCK;
        return -1;
    };
    const auto result = Switch(kLeavesRp, true, "w1", options);
    EXPECT_NE(result.error.find("cannot be locked"), std::string::npos) << result.error;
    EXPECT_TRUE(result.switched.empty());
    EXPECT_FALSE(fs::exists(World() / "world_resource_packs.json"));
}

// A refusal points at the .bak only where there is one.
TEST_F(WorldPacksTest, AListThatCannotBeReadIsNamedWithItsBak) {
    // It takes two switches to get a .bak: the first finds no list to keep, the second keeps the
    // one the first wrote.
    ASSERT_TRUE(Switch(kLeavesRp, true).Ok());
    ASSERT_TRUE(Switch(kLeavesRp, false).Ok());
    // The bracket is byte 1 and the "o" that cannot start a value is byte 2, the position the
    // message gives.
    WriteFile(World() / "world_resource_packs.json", "[oops");
    EXPECT_NE(
        Switch(kLeavesRp, true)
            .error.find("world_resource_packs.json is not JSON the game can read (at byte 2); "
                        "it was left as it is (world_resource_packs.json.bak beside it holds "
                        "the list before the last switch). Mend it, then try again."),
        std::string::npos);
}

TEST_F(WorldPacksTest, OldListIsKeptOnceBesideTheNewOne) {
    ASSERT_TRUE(Switch(kLeavesRp, true).Ok());
    EXPECT_FALSE(fs::exists(World() / "world_resource_packs.json.bak")) << "there was no old list";
    const std::string first = ReadFile(World() / "world_resource_packs.json");
    ASSERT_TRUE(Switch(kGolemRp, true).Ok());
    // Compared as text, so the .bak has to be the old file byte for byte and not the same JSON
    // written anew.
    EXPECT_EQ(ReadFile(World() / "world_resource_packs.json.bak"), first);
    EXPECT_FALSE(fs::exists(World() / "world_resource_packs.json.bak.bak"));
}

TEST_F(WorldPacksTest, UnknownWorldsAndKindsAreRefused) {
    // "w1/../w2" would lead to a world that exists, so a check that the path exists would not be
    // enough: the name has to be that of a world folder. The empty name is refused too, because
    // `global` is not set here.
    for (const std::string world : {"nowhere", "..", "w1/../w2", ""}) {
        desktop::SwitchRequest request;
        request.world = world;
        const auto result = desktop::SwitchPack(games, Pack(kLeavesRp), request);
        EXPECT_NE(result.error.find("there is no world"), std::string::npos) << world;
    }
    // This gives kMissing an installed pack, of a kind that has no list in a world. The world
    // named is a real one, so the kind is the only reason left to refuse.
    WriteFile(games / "skin_packs/Skins/manifest.json",
              Manifest("Skins", kMissing, "skin_pack", ""));
    desktop::SwitchRequest request;
    request.world = "w1";
    const auto skin = desktop::SwitchPack(games, Pack(kMissing), request);
    EXPECT_NE(skin.error.find("only resource and behaviour packs"), std::string::npos);
    EXPECT_FALSE(fs::exists(World() / "world_resource_packs.json"));
}

// The game holding db/LOCK, from a process of its own as the game is: the child takes the lock,
// says so through a pipe, and holds it until the parent closes the other pipe.
enum class GameLock { Fcntl, Flock };

// The lock has to be held by another process: fcntl locks belong to a process, and one never
// conflicts with a lock it holds itself, so a lock taken in the test would go unseen.
class GameHoldingLock {
public:
    // Returns only after the child has reported, or has ended without a report, so Held() is
    // settled and the lock is in place before the test goes on.
    GameHoldingLock(const fs::path& file, GameLock kind) {
        // One pipe for each direction: `locked` carries the child's answer to the parent,
        // `release` keeps the child waiting until the parent closes its end.
        int locked[2], release[2];
        if (::pipe(locked) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(release[1]);
            ::close(locked[0]);
            // Opened for writing too, because fcntl grants a write lock only on a descriptor that
            // can write.
            const int fd = ::open(file.c_str(), O_RDWR);
            // Start and length stay zero, which for fcntl means the whole file however long it
            // grows.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // Both forms return at once when the lock is taken elsewhere, so the child reports a
            // failure and does not hang the test.
            const bool ok = kind == GameLock::Fcntl ? ::fcntl(fd, F_SETLK, &lock) == 0
                                                    : ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            char byte = ok ? 1 : 0;
            (void)!::write(locked[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(locked[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        // If the child dies before it answers, the read meets the end of the pipe and returns 0,
        // which counts as not held.
        held_ = child_ > 0 && ::read(locked[0], &byte, 1) == 1 && byte == 1;
        ::close(locked[0]);
    }
    ~GameHoldingLock() { Release(); }
    bool Held() const { return held_; }
    // Closing the pipe ends the child's read, and the wait makes sure the child, and its lock with
    // it, is gone before this returns. Both fields go back to -1, so the destructor can call it
    // again after a test already has.
    void Release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

class OpenWorldTest : public WorldPacksTest, public ::testing::WithParamInterface<GameLock> {};

TEST_P(OpenWorldTest, AWorldOpenInTheGameIsNotWritten) {
    WriteFile(World() / "db/LOCK", "");
    WriteFile(World() / "world_resource_packs.json", "[" + Entry(kLeavesRp) + "]");
    // Checked while LOCK exists but nobody holds it, so the later answer can only come from the
    // child's lock.
    ASSERT_FALSE(desktop::WorldOpenInGame(World()));
    GameHoldingLock game(World() / "db/LOCK", GetParam());
    ASSERT_TRUE(game.Held()) << "the child could not take the lock";
    // One snapshot serves the three refused calls below: the switch, the removal of a pack the
    // world uses, and the removal of the world.
    const auto before = desktop_test::Snapshot(World());

    EXPECT_TRUE(desktop::WorldOpenInGame(World()));
    const auto result = Switch(kGolemBp, true);
    EXPECT_NE(result.error.find("the world \"First World\" is open in the game: close the world "
                                "in the game first"),
              std::string::npos)
        << result.error;
    // A removal would leave the open world pointing at a pack that is gone.
    desktop::TrashOptions trash;
    // Kept inside the test's own folder, so a removal that goes through does not fill the user's
    // real trash.
    trash.homeTrash = tmp.Path() / "Trash";
    const auto removed = desktop::RemoveInstalled(games, kLeavesRp, trash);
    EXPECT_NE(removed.trash.error.find("close the world in the game first"), std::string::npos)
        << removed.trash.error;
    EXPECT_TRUE(fs::exists(games / "resource_packs/Leaves/manifest.json"));
    // Nor is the open world itself moved away under the game.
    const auto world = desktop::RemoveInstalled(games, "minecraftWorlds/w1", trash);
    EXPECT_NE(world.trash.error.find("\"First World\" is open in the game"), std::string::npos)
        << world.trash.error;
    EXPECT_EQ(desktop_test::Snapshot(World()), before);
    EXPECT_TRUE(Switch(kGolemBp, true, "w2").Ok()) << "the other world is not open";

    game.Release();
    // LOCK is still there after the release: it is the lock that marks a world as open, not the
    // file.
    EXPECT_FALSE(desktop::WorldOpenInGame(World()));
    EXPECT_TRUE(Switch(kGolemBp, true).Ok());
}

INSTANTIATE_TEST_SUITE_P(Locks, OpenWorldTest, ::testing::Values(GameLock::Fcntl, GameLock::Flock),
                         [](const auto& param) {
                             return param.param == GameLock::Fcntl ? "Fcntl" : "Flock";
                         });

// A process killed in the middle of a write (its temporary file half written) or just after the
// rename leaves a whole list, the old one or the new one; the next write goes through.
class KilledWriteTest : public WorldPacksTest, public ::testing::WithParamInterface<const char*> {};

// The list is read straight after the kill, then switched once more to show that what the killed
// process left behind does not block the next write.
TEST_P(KilledWriteTest, LeavesTheOldListOrTheNewOneNeverATornOne) {
    const fs::path list = World() / "world_resource_packs.json";
    const std::string old = "[" + Entry(kLeavesRp, R"(, "subpack": "x")") + "]";
    WriteFile(list, old);
    const std::string stage = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        desktop::SwitchOptions options;
        options.onWrite = [&](const fs::path& path, std::string_view at) {
            // Golem RP brings Golem BP, so this switch writes a behaviour list too; the path check
            // makes the kill strike at the resource list. SIGKILL cannot be caught, so the child
            // gets no chance to clean up.
            if (path == list && at == stage) ::raise(SIGKILL);
        };
        Switch(kGolemRp, true, "w1", options);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves that the stage was reached: a child that was never killed would have exited with 0.
    ASSERT_TRUE(WIFSIGNALED(status));

    const json after = json::parse(ReadFile(list));
    // Killed at "half", the old list with Leaves alone is still in place. Killed at "renamed", the
    // new one is there, with Golem RP in front and the Leaves entry still carrying its subpack.
    if (stage == std::string("half"))
        EXPECT_EQ(after, json::parse(old));
    else
        EXPECT_EQ(after, json::parse("[" + Entry(kGolemRp) + "," + old.substr(1)));
    ASSERT_TRUE(Switch(kLeavesRp, false).Ok());
    // After "half" the list held only Leaves, so taking it out leaves 0 entries; after "renamed"
    // Golem RP remains, which makes 1.
    EXPECT_EQ(List(list).size(), stage == std::string("half") ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Stages, KilledWriteTest, ::testing::Values("half", "renamed"),
                         [](const auto& param) { return std::string(param.param); });

TEST_F(WorldPacksTest, UseListsEveryWorldWithItsPacksAndTheGlobalList) {
    // The id ends in a capital A here and is expected back in lower case below, so ids are
    // compared without regard to case.
    WriteFile(World() / "world_behavior_packs.json",
              "[" + Entry("22222222-0000-0000-0000-00000000000A") + "]");
    // A comment in front of the array is accepted and does not make the list unreadable.
    WriteFile(World() / "world_resource_packs.json",
              "// the game's own\n[" + Entry(kGolemRp) + "]");
    WriteFile(World("w2") / "world_resource_packs.json", "[oops");
    WriteFile(World("w3") / "level.dat", "");
    // w3 has one broken list and one good one, to show that the first does not hide the second.
    WriteFile(World("w3") / "world_behavior_packs.json", "[oops");
    WriteFile(World("w3") / "world_resource_packs.json", "[" + Entry(kLeavesRp) + "]");
    WriteFile(games / "minecraftpe/global_resource_packs.json", "[" + Entry(kLeavesRp) + "]");
    WriteFile(World() / "world_icon.jpeg", "jpeg");

    const auto use = desktop::ReadPackUse(games, Installed());

    // The checks below go by position and expect the order w1, w2, w3.
    ASSERT_EQ(use.worlds.size(), 3u);
    EXPECT_EQ(use.worlds[0].name, "First World");
    EXPECT_EQ(use.worlds[0].icon, World() / "world_icon.jpeg");
    EXPECT_TRUE(use.worlds[1].icon.empty());
    EXPECT_EQ(use.worlds[0].behaviorPacks,
              std::vector<std::string>{"22222222-0000-0000-0000-00000000000a"});
    EXPECT_NE(use.worlds[1].problem.find("world_resource_packs.json"), std::string::npos);
    EXPECT_EQ(use.worlds[2].resourcePacks, std::vector<std::string>{kLeavesRp})
        << "the list that can be read still says what is on";
    // The size is asserted first because the next line takes the first element unchecked.
    ASSERT_EQ(use.WorldsWith("11111111-0000-0000-0000-000000000001").size(), 1u);
    EXPECT_EQ(use.WorldsWith(kGolemRp)[0]->folder, "w1");
    EXPECT_TRUE(use.Global("44444444-0000-0000-0000-000000000004"));
    EXPECT_FALSE(use.Global(kGolemRp));

    // A switch in the list of the pack's own kind goes through; the other is left as it was.
    const auto off = Switch(kLeavesRp, false, "w3");
    EXPECT_TRUE(off.Ok()) << off.error;
    EXPECT_EQ(List(World("w3") / "world_resource_packs.json"), json::array());
    // Switching on may follow dependencies into the other kind's list, but this switch off
    // succeeds with the broken behaviour list beside it and leaves that text untouched.
    EXPECT_EQ(ReadFile(World("w3") / "world_behavior_packs.json"), "[oops");
}

// A list whose number no double holds is a list that cannot be read, for the listing and for a
// removal's walk of the worlds alike.
TEST_F(WorldPacksTest, ANumberTooLargeIsAProblemOfItsList) {
    ASSERT_TRUE(Switch(kLeavesRp, true, "w2").Ok());
    WriteFile(World() / "world_resource_packs.json", "[1e400]");

    const auto use = desktop::ReadPackUse(games, Installed());
    ASSERT_EQ(use.worlds.size(), 2u);
    EXPECT_NE(use.worlds[0].problem.find("a number too large"), std::string::npos);

    desktop::TrashOptions trash;
    trash.homeTrash = tmp.Path() / "Trash";
    const auto removed = desktop::RemoveInstalled(games, kLeavesRp, trash);
    // An unreadable list does not stop a removal as an open world does: w1's list keeps its text,
    // while w2's is still cleared of the pack.
    ASSERT_TRUE(removed.trash.Ok()) << removed.trash.error;
    EXPECT_EQ(ReadFile(World() / "world_resource_packs.json"), "[1e400]");
    EXPECT_EQ(List(World("w2") / "world_resource_packs.json"), json::array());
}

TEST(PackNeedsTest, DependenciesAndBetaScriptModules) {
    // Three kinds of dependency: a pack by uuid, given back in lower case; a script module, which
    // adds no pack and counts as beta only when its version says so; and a bare number, which is
    // passed over.
    const auto needs = desktop::ParsePackNeeds(R"({"dependencies": [
        {"uuid": "AAAAAAAA-0000-0000-0000-000000000001", "version": [1, 0, 0]},
        {"module_name": "@minecraft/server", "version": "1.8.0"}, 7]})");
    EXPECT_EQ(needs.packs, std::vector<std::string>{"aaaaaaaa-0000-0000-0000-000000000001"});
    EXPECT_FALSE(needs.betaScripts);
    EXPECT_TRUE(desktop::ParsePackNeeds(R"({"dependencies": [
        {"module_name": "@minecraft/server-ui", "version": "1.2.0-beta"}]})")
                    .betaScripts);
    // A text that is not JSON gives no needs and no exception.
    EXPECT_TRUE(desktop::ParsePackNeeds("not json").packs.empty());
    // The game, and so the importer, take a raw line break inside a text.
    EXPECT_EQ(desktop::ParsePackNeeds("{\"header\": {\"description\": \"one\ntwo\"},\n"
                                      "\"dependencies\": [{\"uuid\": \"" +
                                      std::string(kGolemRp) + "\"}]}")
                  .packs,
              std::vector<std::string>{kGolemRp});
}

// Removing a pack switches it off wherever it was on, in the same locked step; a world open in
// the game stops the removal with nothing changed.
TEST_F(WorldPacksTest, RemovalSwitchesThePackOffEverywhere) {
    ASSERT_TRUE(Switch(kLeavesRp, true).Ok());
    ASSERT_TRUE(Switch(kLeavesRp, true, "w2").Ok());
    ASSERT_TRUE(Switch(kLeavesRp, true, "").Ok());
    // A second pack in w2, so that the removal can be seen to take out its own entry and leave the
    // others.
    ASSERT_TRUE(Switch(kGolemRp, true, "w2").Ok());
    desktop::TrashOptions trash;
    trash.homeTrash = tmp.Path() / "Trash";

    const auto removed = desktop::RemoveInstalled(games, kLeavesRp, trash);

    ASSERT_TRUE(removed.trash.Ok()) << removed.trash.error;
    EXPECT_FALSE(fs::exists(games / "resource_packs/Leaves"));
    EXPECT_EQ(List(World() / "world_resource_packs.json"), json::array());
    EXPECT_EQ(List(World("w2") / "world_resource_packs.json"), json::parse(kGolemRpOn));
    EXPECT_EQ(List(games / "minecraftpe/global_resource_packs.json"), json::array());
    // The removal keeps the list it changes as .bak, just as a switch does.
    EXPECT_EQ(List(World() / "world_resource_packs.json.bak"),
              json::parse("[" + Entry(kLeavesRp) + "]"));
}

// A copy of a pack removed while another copy stays installed leaves it on: the game loads the
// other; the last copy's removal switches it off.
TEST_F(WorldPacksTest, RemovalOfOneOfTwoCopiesLeavesThePackOn) {
    // Copying the manifest text gives the second folder the same uuid.
    WriteFile(games / "resource_packs/LeavesCopy/manifest.json",
              ReadFile(games / "resource_packs/Leaves/manifest.json"));
    // Two copies: the uuid names no one pack, the folder does.
    desktop::SwitchRequest request;
    request.world = "w1";
    ASSERT_TRUE(desktop::SwitchPack(
                    games, *desktop::FindInstalled(Installed(), "resource_packs/Leaves"), request)
                    .Ok());
    desktop::TrashOptions trash;
    trash.homeTrash = tmp.Path() / "Trash";

    // Leaves still provides the uuid after this, so the entry stays. The next removal takes the
    // last copy, and the list becomes [].
    ASSERT_TRUE(desktop::RemoveInstalled(games, "resource_packs/LeavesCopy", trash).trash.Ok());
    EXPECT_EQ(List(World() / "world_resource_packs.json"),
              json::parse("[" + Entry(kLeavesRp) + "]"));
    ASSERT_TRUE(desktop::RemoveInstalled(games, "resource_packs/Leaves", trash).trash.Ok());
    EXPECT_EQ(List(World() / "world_resource_packs.json"), json::array());
}

TEST_F(WorldPacksTest, RemovalFailingToMoveThePackPutsItsListsBack) {
    ASSERT_TRUE(Switch(kLeavesRp, true).Ok());
    // Kept as text, because the list put back after the failure has to be the same byte for byte,
    // not merely the same JSON.
    const std::string on = ReadFile(World() / "world_resource_packs.json");
    desktop::TrashOptions trash;
    // A trash that cannot be made: a file stands where its folder would go.
    WriteFile(tmp.Path() / "NotAFolder", "x");
    trash.homeTrash = tmp.Path() / "NotAFolder" / "Trash";

    const auto removed = desktop::RemoveInstalled(games, kLeavesRp, trash);

    ASSERT_FALSE(removed.trash.Ok());
    EXPECT_TRUE(fs::exists(games / "resource_packs/Leaves/manifest.json"));
    EXPECT_EQ(ReadFile(World() / "world_resource_packs.json"), on);
}

}  // namespace
