// The one scene built from the demo pack: the objects the system and scripts rely on, the
// drawing order, and the start-up locale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/internet_helper.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/android_content_opener_wrapper.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/widgets.h"
#include "platform/adsdk/review/review_service.h"
#include "platform/l10n/localization.h"
#include "scene/scene_builder.h"
#include "scene/screens/install_road_scene.h"
#include "scene/widget_factory.h"
#include "tests/scene/pack_fixture.h"
#include "tests/test_names.h"

namespace scene {
namespace {

using namespace scene::test_support;

class SceneBuilderTest : public ::testing::Test {
protected:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a pack that fails to load is
    // recorded as a failure and the test body still runs.
    SceneBuilderTest() : folder_("scene") {
        PackResult r = LoadPack(MAROWAY_DEMO_PACK_BUILT);
        EXPECT_TRUE(r.Ok()) << r.Report();
        pack_ = std::move(r.pack);
    }

    std::unique_ptr<engine::Engine> MakeEngine() { return MakeEngine(folder_.Path()); }
    // Engines made here share the pack's folder as their assets and differ only in the data
    // folder, so a test can give two engines separate saved files.
    std::unique_ptr<engine::Engine> MakeEngine(const fs::path& data) {
        engine::EngineOptions o;
        o.simulated = true;
        o.paths.persistentDataFolder = data;
        o.paths.assetsFolder = pack_.folder;
        o.paths.applicationIdentifier = pack_.applicationIdentifier;
        return std::make_unique<engine::Engine>(o);
    }

    // Outlives the engines, which are locals of the test bodies, so the folder is deleted only
    // after they are gone.
    ScratchFolder folder_;
    Pack pack_;
};

TEST_F(SceneBuilderTest, BuildsTheCoreAdsAndCanvasWithPopupsDrawnLast) {
    auto engine = MakeEngine();
    // The two texts are the chosen locale and the system's locale, in that order; choosing "en"
    // keeps the test independent of the machine's language.
    BuildScene(*engine, pack_, {"en", ""});
    auto& scene = engine->GetScene();
    for (const char* name : {names::core, names::ads, names::keys, names::installer, names::canvas})
        EXPECT_NE(scene.Find(name), nullptr) << name;
    auto* canvas = scene.Find(names::canvas);
    ASSERT_NE(canvas, nullptr);
    auto* c = canvas->GetComponent<engine::Canvas>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->referenceResolution.x, 1080);
    EXPECT_EQ(c->referenceResolution.y, 1920);
    // Calling back() on an empty list is undefined, so the test has to stop here if the canvas has
    // no children.
    ASSERT_FALSE(canvas->Children().empty());
    EXPECT_EQ(canvas->Children().back()->Name(), names::popups);
    engine->RunFrames(3);
}

// Wiring the window manager to a screen no builder made is a mistake in the builders: a debug or
// test run stops there, naming the screen.
TEST_F(SceneBuilderTest, AScreenTheBuildersForgotStopsTheWiring) {
    // Makes the death test start the test program afresh for the dying statement instead of going
    // on in a forked copy, which matters once the process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto engine = MakeEngine();
    auto& scene = engine->GetScene();
    auto& core = scene.CreateObject(names::core);
    core.AddComponent<Maroway::WindowsManager>();
    auto& canvas = scene.CreateObject(names::canvas);
    WidgetFactory ui(pack_, "en");
    // One canvas and one core object fill several roles. That is enough, because the wiring is
    // expected to stop at the first screen it cannot find, and no screens were made.
    SceneBuild build{scene, pack_, canvas, canvas, core, core, core, ui, {}, {}};
    // The statement runs in a child process, so the stop does not end this test; the text is
    // matched against what the child wrote to stderr.
    EXPECT_DEATH(WireWindowsManager(build),
                 "programming error: Scene: the window manager has no screen 'MainMenu'");
}

// Bound by the composition root; none keeps the built-in address and the assets' add-ons.
TEST_F(SceneBuilderTest, ThePacksSettingsReachTheConnectivityProbeAndTheInstallerBridge) {
    struct Case {
        // What the pack says; the next two fields are what the app must end up using. The folder
        // gains a closing slash on the way: /built/addons becomes /built/addons/.
        std::string probe, addons;
        std::string probeUsed, addonsUsed;
    };
    for (const Case& c :
         {Case{"https://probe.example.org/ping", "/built/addons", "https://probe.example.org/ping",
               "/built/addons/"},
          Case{"", "", InternetHelper::DefaultProbeAddress, pack_.folder.string() + "/addons/"}}) {
        SCOPED_TRACE(c.probe);
        // Changes the fixture's own copy of the pack. Each round then needs a new engine, since
        // BuildScene refuses a scene that already holds objects.
        pack_.urls.probe = c.probe;
        pack_.addonsFolder = c.addons;
        auto engine = MakeEngine();
        BuildScene(*engine, pack_, {"en", ""});
        EXPECT_EQ(InternetHelper::ProbeAddress(), c.probeUsed);
        // ASSERT, as the next line reads through this pointer.
        ASSERT_NE(MinecraftPlugin::Instance(), nullptr);
        EXPECT_EQ(MinecraftPlugin::Instance()->PackagedAddonsFolder(), c.addonsUsed);
    }
}

#if __has_include("scene/screens/install_road_scene.h")
TEST_F(SceneBuilderTest, EveryModHasAListEntryAndADescriptionPageWithNativeAdPanels) {
    auto engine = MakeEngine();
    BuildScene(*engine, pack_, {"en", ""});
    auto& scene = engine->GetScene();
    for (std::size_t i = 0; i < pack_.mods.size(); ++i) {
        EXPECT_NE(scene.Find("ModSelection/ModItem" + std::to_string(i)), nullptr) << i;
        EXPECT_NE(scene.Find("AppDescription" + std::to_string(i)), nullptr) << i;
    }
    // Together with the loop this pins the number of entries: with five mods, ModItem0 to ModItem4
    // exist and ModItem5 must not.
    EXPECT_EQ(scene.Find("ModItem" + std::to_string(pack_.mods.size())), nullptr);
    for (const char* popup :
         {"WatchAdPopup", "SavingPopup", "SavingResultScreen", "UniversalMessage"})
        EXPECT_NE(scene.Find(std::string(names::popups) + "/" + popup), nullptr) << popup;
    for (const char* page : {"InstallScreen", "InstallResultScreen"})
        EXPECT_NE(scene.Find(page), nullptr) << page;
}
#endif

#if __has_include("scene/screens/start_road_scene.h")
TEST_F(SceneBuilderTest, TheStartRoadScreensAreThere) {
    auto engine = MakeEngine();
    BuildScene(*engine, pack_, {"en", ""});
    auto& scene = engine->GetScene();
    // The path includes the canvas, so a screen made elsewhere in the scene would not satisfy the
    // check.
    for (const char* page :
         {"LoadingScreen", "ConsentScreen", "MainMenu", "HelpScreen", "PrivacyScreen"})
        EXPECT_NE(scene.Find(std::string(names::canvas) + "/" + page), nullptr) << page;
    EXPECT_NE(scene.Find("MainMenu/toModsButton"), nullptr);
}
#endif

struct LocaleCase {
    const char* chosen;  // --locale
    const char* system;  // POSIX locale of the system
    const char* selected;
};

// SceneBuilderTest is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StartupLocale : public SceneBuilderTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(StartupLocale, IsTheSystemLanguageWhenThePackHasItElseTheFallback) {
    auto engine = MakeEngine();
    BuildScene(*engine, pack_, {GetParam().chosen, GetParam().system});
    const auto& selected = l10n::Localization::Instance().SelectedLocale();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->code, GetParam().selected);
}

// The pack has ru, en and pt. A region is dropped (pt_BR gives pt), a language the pack lacks (de)
// or no language at all (C) gives en, and a chosen locale wins over the system's.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupLocale,
    ::testing::Values(LocaleCase{"", "pt_BR.UTF-8", "pt"}, LocaleCase{"", "ru_RU.UTF-8", "ru"},
                      LocaleCase{"", "en_GB.UTF-8", "en"}, LocaleCase{"", "de_DE.UTF-8", "en"},
                      LocaleCase{"", "C", "en"}, LocaleCase{"ru", "pt_BR.UTF-8", "ru"}),
    [](const ::testing::TestParamInfo<LocaleCase>& tc) {
        const std::string system = test_names::Identifier(tc.param.system);
        // Identifier turns an empty text into "empty", so rows without a choice are named by the
        // system alone: pt_BR_UTF_8. The last row has the same system as the first, and its
        // ru_chosen_over_ prefix keeps the two names apart.
        if (*tc.param.chosen == '\0') return system;
        return test_names::Identifier(tc.param.chosen) + "_chosen_over_" + system;
    });

TEST_F(SceneBuilderTest, AnUnknownChosenLocaleOrAUsedSceneIsASceneError) {
    {
        auto engine = MakeEngine();
        // A chosen locale the pack lacks is an error, unlike a system locale it lacks, which falls
        // back to en.
        EXPECT_THROW(BuildScene(*engine, pack_, {"de", ""}), SceneError);
    }
    auto engine = MakeEngine();
    engine->GetScene().CreateObject("Leftover");
    EXPECT_THROW(BuildScene(*engine, pack_, {"en", ""}), SceneError);
}

// The string table the app looks texts up in is the one read when the pack was checked: the scene
// does not read the file again, so what was checked is what is shown.
TEST_F(SceneBuilderTest, TheAppsStringTableIsTheOneReadWhenThePackWasChecked) {
    fs::path folder = CopyBuiltPack(folder_.Path());
    PackResult r = LoadPack(folder);
    ASSERT_TRUE(r.Ok()) << r.Report();
    // Taken before the file is overwritten, so the expected text comes from the table LoadPack
    // read.
    const std::string loading = r.pack.translations.Text(r.pack.loadingTextKey, "en", "en");
    WriteText(folder / "Translations.csv", "not a table any more");
    auto engine = MakeEngine();
    BuildScene(*engine, r.pack, {"en", ""});
    const auto* table = l10n::Localization::Instance().GetTable("Translations");
    ASSERT_NE(table, nullptr);
    const std::string* text = table->Find(r.pack.loadingTextKey, "en");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, loading);
}

#if __has_include("scene/screens/install_road_scene.h")
TEST_F(SceneBuilderTest, APackLackingKeysTheScreensUseIsRefusedNamingEveryKey) {
    fs::path pack = CopyBuiltPack(folder_.Path());
    std::string csv = ReadText(pack / "Translations.csv");
    for (const char* key : {"install_button,", "watch_ad_yes,"}) {
        // The leading newline ties the match to the start of a row, and the comma in the key stops
        // it from matching a longer key.
        auto at = csv.find(std::string("\n") + key);
        ASSERT_NE(at, std::string::npos) << key;
        // Keeps the newline before the row and erases through the one that ends it: with at = 200
        // and the next newline at 240, the 40 characters 201 to 240 go.
        csv.erase(at + 1, csv.find('\n', at + 1) - at);
    }
    WriteText(pack / "Translations.csv", csv);
    PackResult r = LoadPack(pack);
    // LoadPack accepts this pack: keys used only by the screens are checked when the scene is
    // built.
    ASSERT_TRUE(r.Ok()) << r.Report();
    auto engine = MakeEngine();
    try {
        BuildScene(*engine, r.pack, {"en", ""});
        // Reached only when BuildScene did not throw. A try block is used because the message
        // itself is examined.
        FAIL() << "the pack was not refused";
    } catch (const SceneError& e) {
        EXPECT_THAT(e.what(),
                    ::testing::HasSubstr("Translations.csv: missing keys used by the screens:"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("install_button"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("watch_ad_yes"));
    }
}
#endif

// What one engine's run leaves in the classes of the system (the page on show, the sound switch,
// the probe, the content opener, the review service, the language) is gone for the next engine in
// the same process: its start reads exactly as the first one's did.
TEST_F(SceneBuilderTest, ASecondEngineInOneProcessStartsAsTheFirstDid) {
    using Maroway::UI::UIPageController;
    // Reads the state kept in classes rather than in an engine, as lines of text, so a difference
    // between two runs shows which item differs.
    auto classState = [](std::vector<std::string>& record) {
        const auto& review = adsdk::review::ReviewService::Settings();
        record.insert(record.end(),
                      {"page " + UIPageController::TextForm(UIPageController::ActiveNow()),
                       "popup " + std::to_string(UIPageController::TopPopup() != nullptr),
                       "back key " + UIPageController::TakeBackKeyNote(),
                       "sound " + std::to_string(Maroway::SoundsManager::IsSoundOn()),
                       "probe " + InternetHelper::ProbeAddress(),
                       "opener " + AndroidContentOpenerWrapper::contentOpenerClassName,
                       "review " + std::to_string(adsdk::review::ReviewService::ClientsCreated()) +
                           " " + std::to_string(static_cast<int>(review.requestError))});
    };
    auto start = [&](const fs::path& data, const std::function<void()>& leaveBehind) {
        auto engine = MakeEngine(data);
        std::vector<std::string> record;
        // Taken before BuildScene, which could otherwise overwrite a leftover and hide it.
        classState(record);  // before the scene sets anything
        engine->AddObserver([&](const engine::Observation& o) {
            record.push_back("observed " + o.kind + " " + o.detail);
        });
        engine::LogCapture log(engine->GetLog(), true);
        // With no chosen locale and no system language the start must reach the fallback by
        // itself; choosing "en" here would hide a "pt" left by the first run.
        BuildScene(*engine, pack_, {"", "C"});
        engine->RunFor(3);
        classState(record);
        const auto& locale = l10n::Localization::Instance().SelectedLocale();
        record.push_back("locale " + (locale ? locale->code : std::string()));
        for (const auto& line : log.Lines()) {
            std::string text = line.text;
            // The two runs use different data folders, so their paths are replaced by <data>
            // before comparing. Searching from the start again ends, because each pass removes one
            // occurrence and the replacement does not contain the path.
            for (auto at = text.find(data.string()); at != std::string::npos;
                 at = text.find(data.string()))
                text.replace(at, data.string().size(), "<data>");
            // Times are compared too, so both runs must log the same lines at the same engine
            // times.
            record.push_back(std::to_string(line.time) + " " + text);
        }
        // Runs after the class state and the log were recorded but while the engine is alive, as
        // changes made in a real run would be. The observer is still attached, so anything
        // observed in the two frames that follow also enters the record.
        leaveBehind();
        engine->RunFrames(2);
        return record;
    };
    // Separate folders keep files saved by the first run from the second, leaving the process
    // itself as the only way for state to carry over.
    const fs::path firstData = folder_.Path() / "first", secondData = folder_.Path() / "second";
    const auto first = start(firstData, [] {
        Maroway::SoundsManager::SetIsSoundOn(true);
        UIPageController::NoteBackKey("a page of the first run");
        AndroidContentOpenerWrapper::contentOpenerClassName = "org.example.Elsewhere";
        adsdk::review::ReviewService::Settings().requestError =
            adsdk::review::ReviewErrorCode::InvalidRequest;
        l10n::Localization::Instance().SetSelectedLocale(l10n::Locale{"pt"});
    });
    // The first engine was destroyed when its start returned, so the two never exist together;
    // this run leaves nothing behind.
    const auto second = start(secondData, [] {});
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace scene
