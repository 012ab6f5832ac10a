// Where packs are on, on a fake installed-content class: My add-ons rows say it once the worlds
// are read, the world switches write through the class and show what it reads back, a press while
// a switch runs is undone, and a refusal is shown with the switch left as the files say.
#include <gtest/gtest.h>

#include "app/install/installed_content_client.h"
#include "scene/screens/my_addons_scene.h"
#include "tests/app/ui/screens/fake_native_class.h"
#include "tests/app/ui/screens/start_road_fixture.h"

namespace {

using native::Value;
namespace ic = native::installed_content;

const char* kTranslations =
    "keys,ru,en,pt\n"
    "loading,Загрузка,Loading,Carregando\n"
    "my_addons_kind_resource,Ресурсы,Resource packs,Recursos\n"
    "my_addons_kind_skin,Скины,Skin packs,Skins\n"
    "my_addons_on_every_world,Везде,On for every world,Em todos\n"
    "my_addons_off,Выкл,Off,Desativado\n"
    "my_addons_on_worlds_one,В {0} мире,On in {0} world,Em {0} mundo\n"
    "my_addons_on_worlds_many,В {0} мирах,On in {0} worlds,Em {0} mundos\n"
    "world_switch_failed,Ошибка:,Not switched:,Erro:\n"
    "world_switch_missing,Не все,Some are missing,Faltam\n"
    "world_switch_experiments,Эксперименты,Needs experiments,Experimentos\n";

const std::string kCaves = "aaaaaaaa-0000-0000-0000-000000000001";
const std::string kLeaves = "aaaaaaaa-0000-0000-0000-000000000002";
const std::string kChickens = "aaaaaaaa-0000-0000-0000-000000000003";

struct FakeWorlds : screens_test::FakeNativeClass {
    std::vector<std::string> calls;

    FakeWorlds() {
        native::ClassDefinition content;
        for (const char* method : {"List", "Remove", "Use"})
            content.staticMethods[method] = [this, method](const native::Args& a) {
                calls.push_back(std::string(method) + "(" +
                                native::Bridge::StringArg(a, 0, method) + ")");
                return Value{};
            };
        content.staticMethods["Switch"] = [this](const native::Args& a) {
            calls.push_back("Switch(" + native::Bridge::StringArg(a, 0, "Switch") + ", " +
                            native::Bridge::StringArg(a, 1, "Switch") + ", " +
                            (native::Bridge::BoolArg(a, 2, "Switch") ? "on" : "off") + ")");
            return Value{};
        };
        Register(InstalledContentClient::ClassName, std::move(content));
    }

    void Entry(const std::string& kind, const std::string& folder, const std::string& uuid) {
        Report(ic::Entry{.kind = kind,
                         .folder = folder,
                         .name = folder,
                         .version = "1.0.0",
                         .uuid = uuid,
                         .size = 1024});
    }
    // Two worlds: "one" has `inOne` on, "two" has `inTwo`; `global` is on for every world.
    void Worlds(const native::StringList& inOne, const native::StringList& inTwo,
                const native::StringList& global) {
        Report(ic::World{.folder = "one=", .name = "World One", .packs = inOne});
        Report(ic::World{.folder = "two=", .name = "World Two", .packs = inTwo});
        Report(ic::UseRead{.global = global, .worlds = 2});
    }
};

class WorldSwitchesTest : public start_road_test::StartRoadTest {
protected:
    void SetUp() override {
        StartRoadTest::SetUp();
        NewEngine("com.maroway.worldswitches");
        engine->Prefs().SetString("IsAdmobNpa", "0");
        engine->Prefs().SetString("IsFallbackAdsConsent", "true");
        BuildWithMyAddons(kTranslations);
        Run(8);
        ASSERT_EQ(ActivePage(), "MainMenu");
        Click("MainMenu/myAddonsButton");
        Run(0.5);
        fake->Entry("resource", "resource_packs/Caves", kCaves);
        fake->Entry("resource", "resource_packs/Leaves", kLeaves);
        fake->Entry("resource", "resource_packs/Chickens", kChickens);
        fake->Entry("skin", "skin_packs/Skins", "aaaaaaaa-0000-0000-0000-000000000009");
        fake->Report(ic::Listed{4});
        Frames(1);
    }

    // The class's answer to Use(resource_packs/Caves): its needs, then Caves on in world one.
    void CavesReadBack() {
        fake->Report(ic::PackNeeds{.folder = "resource_packs/Caves",
                                   .uuid = kCaves,
                                   .kind = "resource",
                                   .name = "Crystal Caves"});
        fake->Worlds({kCaves}, {}, {});
    }

    std::unique_ptr<FakeWorlds> fake = std::make_unique<FakeWorlds>();
};

TEST_F(WorldSwitchesTest, RowsSayWherePacksAreOnOnceTheWorldsAreRead) {
    EXPECT_EQ(fake->calls.back(), "Use()");
    EXPECT_FALSE(Visible("MyAddons/Row1/worldsButton")) << "not known yet";
    fake->Worlds({kCaves, kLeaves}, {kCaves}, {kLeaves});
    Frames(1);
    EXPECT_EQ(Text("MyAddons/Row1/worldsText"), "On in 2 worlds");
    EXPECT_EQ(Text("MyAddons/Row2/worldsText"), "On for every world");
    EXPECT_EQ(Text("MyAddons/Row3/worldsText"), "Off");
    EXPECT_FALSE(Visible("MyAddons/Row5/worldsButton")) << "a skin pack is not switched on";
}

// An id read from a world's file may hold any character: one that holds a comma is one id, not
// the two packs it seems to name.
TEST_F(WorldSwitchesTest, AnIdWithACommaIsOneIdNotTwoPacks) {
    fake->Worlds({kCaves + "," + kLeaves}, {}, {});
    Frames(1);
    EXPECT_EQ(Text("MyAddons/Row1/worldsText"), "Off");
    EXPECT_EQ(Text("MyAddons/Row2/worldsText"), "Off");
}

TEST_F(WorldSwitchesTest, SwitchesWriteThroughTheClassAndShowWhatItReadsBack) {
    fake->Worlds({kCaves}, {}, {});
    Frames(1);
    Click("MyAddons/Row1/worldsButton");
    EXPECT_TRUE(Visible("WorldSwitchesPopup"));
    EXPECT_EQ(fake->calls.back(), "Use(resource_packs/Caves)");
    CavesReadBack();
    Frames(1);
    EXPECT_EQ(Text("WorldSwitchesPopup/packName"), "Crystal Caves");
    EXPECT_TRUE(ToggleOn("WorldSwitchesPopup/World0/toggle"));
    EXPECT_FALSE(ToggleOn("WorldSwitchesPopup/World1/toggle"));
    EXPECT_TRUE(Visible("WorldSwitchesPopup/everyWorld"));

    Click("WorldSwitchesPopup/World1/toggle");
    EXPECT_EQ(fake->calls.back(), "Switch(resource_packs/Caves, two=, on)");
    // A second press while the first is written is undone, and the back key is held.
    Click("WorldSwitchesPopup/World0/toggle");
    EXPECT_TRUE(ToggleOn("WorldSwitchesPopup/World0/toggle"));
    EXPECT_EQ(fake->calls.back(), "Switch(resource_packs/Caves, two=, on)");
    BackKey();
    Frames(1);
    EXPECT_TRUE(Visible("WorldSwitchesPopup"));

    // Refused: the reason shows and the switch goes back to what the files say.
    fake->Report(ic::SwitchFailed{"resource_packs/Caves", "two=", "it is open"});
    Frames(1);
    EXPECT_EQ(fake->calls.back(), "Use(resource_packs/Caves)");
    CavesReadBack();
    Frames(1);
    EXPECT_FALSE(ToggleOn("WorldSwitchesPopup/World1/toggle"));
    EXPECT_EQ(Text("WorldSwitchesPopup/noteText"), "Not switched: it is open");

    // Closed: the page reads the worlds again for its rows.
    BackKey();
    Frames(1);
    EXPECT_FALSE(Visible("WorldSwitchesPopup"));
    EXPECT_EQ(fake->calls.back(), "Use()");
}

// An older native side: a list, and no worlds' methods.
struct OldContent : screens_test::FakeNativeClass {
    OldContent() {
        native::ClassDefinition content;
        content.staticMethods["List"] = [](const native::Args&) { return Value{}; };
        Register(InstalledContentClient::ClassName, std::move(content));
    }
};

TEST_F(WorldSwitchesTest, ANativeSideWithoutTheWorldsMethodsHasNothingOn) {
    fake.reset();
    OldContent old;
    BackKey();
    Run(0.5);
    Click("MainMenu/myAddonsButton");
    Run(0.5);
    old.Report(ic::Entry{.kind = "resource",
                         .folder = "resource_packs/A",
                         .name = "A",
                         .version = "1.0.0",
                         .uuid = kCaves,
                         .size = 1024});
    old.Report(ic::Listed{1});
    Frames(1);
    EXPECT_EQ(Text("MyAddons/Row1/worldsText"), "Off");
    EXPECT_TRUE(LogHas(engine::LogLevel::Warning, "no worlds to list"));
}

}  // namespace
