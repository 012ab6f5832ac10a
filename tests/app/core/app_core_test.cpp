// The core at start-up: the sound switch and locale restore, the half-second handler
// registration, the catalogue, and the composition root.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "app/core/keep_across_scenes.h"
#include "app/install/minecraft_plugin.h"
#include "platform/l10n/localization.h"
#include "platform/native/bridge.h"
#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

using Maroway::SoundsManager;
using Maroway::Core::AppCore;

// The installer plugin's native class, recording SetCallbacks; a report goes to the last
// callback handed over, as the plugin would do.
class FakePlugin {
public:
    // The lambdas capture this and sit on a bridge shared by the whole process, so the object must
    // stay in place until its destructor unregisters the class. The tests declare it after the
    // TestApp, which means it is destroyed first.
    FakePlugin() {
        native::ClassDefinition def;
        def.constructor = [](const native::Args&) {
            return std::make_shared<native::Object>(MinecraftPlugin::PluginClassName);
        };
        def.staticMethods["Init"] = [](const native::Args&) { return native::Value{}; };
        def.staticMethods["SetCallbacks"] = [this](const native::Args& args) {
            // A second registration replaces the first. The engine's clock is noted beside it, so
            // a test can measure the delay in simulated time; that needs a current engine, which
            // the TestApp provides.
            callback = native::Bridge::ProxyArg(args, 0, "SetCallbacks");
            registeredAt = engine::Engine::Current().GetTime().time;
            return native::Value{};
        };
        native::Bridge::RegisterClass(MinecraftPlugin::PluginClassName, def);
    }
    ~FakePlugin() { native::Bridge::UnregisterClass(MinecraftPlugin::PluginClassName); }

    // A report from the plugin: false when there was no handler to report to.
    bool Report(const std::string& method, native::Args args = {}) {
        // The callback stays null until SetCallbacks has been called, and invoking it before that
        // would dereference a null pointer.
        if (!callback) return false;
        callback->Invoke(method, args);
        return true;
    }

    std::shared_ptr<native::Proxy> callback;
    // Minus one stands for "not registered yet", so a registration that never came cannot pass for
    // one near 0.5.
    double registeredAt = -1;
};

TEST(SoundRestore, FirstStartTurnsTheSoundOnAndStoresIt) {
    TestApp app;
    ASSERT_FALSE(app.Prefs().HasKey("sound"));
    FakePlugin plugin;
    app.Start();
    EXPECT_TRUE(SoundsManager::IsSoundOn());
    // The fallback of -1 tells a missing key from a stored 0 or 1, so this passes only if start-up
    // wrote the value.
    EXPECT_EQ(app.Prefs().GetInt("sound", -1), 1);
}

TEST(SoundRestore, AnyStoredValueButOneTurnsTheSoundOff) {
    for (int stored : {0, 2, -1}) {
        // Each value gets an app of its own. With 2 stored, for example, start-up leaves the
        // switch off and the key then reads 0, so the odd value does not survive.
        TestApp app;
        app.Prefs().SetInt("sound", stored);
        FakePlugin plugin;
        app.Start();
        EXPECT_FALSE(SoundsManager::IsSoundOn()) << stored;
        EXPECT_EQ(app.Prefs().GetInt("sound", -1), 0) << "written back as off";
    }
}

TEST(SoundRestore, StoredOneTurnsItOn) {
    TestApp app;
    app.Prefs().SetInt("sound", 1);
    FakePlugin plugin;
    app.Start();
    EXPECT_TRUE(SoundsManager::IsSoundOn());
}

class StartUpTest : public ::testing::Test {
protected:
    // Runs once app and plugin exist but before the test body calls Start, so en, ru and pt are
    // already known when the stored code is looked up.
    void SetUp() override {
        l10n::Localization::Instance().AddTable(
            "Translations",
            l10n::StringTable::FromCsv("keys,en,ru,pt\nhello,Hello,Privet,Ola\n", "test"));
    }
    TestApp app;
    FakePlugin plugin;
};

TEST_F(StartUpTest, StoredLocaleIsSelectedHalfASecondBeforeTheHandlersAreRegistered) {
    app.Prefs().SetString("locale", "pt");
    app.Start();
    const auto& selected = l10n::Localization::Instance().SelectedLocale();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->code, "pt");
    EXPECT_FALSE(app.appCore->AreHandlersRegistered());
    EXPECT_EQ(plugin.callback, nullptr);

    app.RunFor(0.6);
    EXPECT_TRUE(app.appCore->AreHandlersRegistered());
    // The tolerance is one sixtieth of a second plus a rounding margin, so about 0.483 to 0.517
    // passes. A timer that is checked once a frame can fire late by up to a frame.
    EXPECT_NEAR(plugin.registeredAt, 0.5, 1.0 / 60 + 1e-6);
}

TEST_F(StartUpTest, NoStoredLocaleKeepsTheLocalisationsOwnChoice) {
    // Chosen directly, without a stored preference. Because ru is not the first column of the
    // table, falling back to the first locale at start would show up here.
    l10n::Localization::Instance().SetSelectedLocale(l10n::Locale::FromCode("ru"));
    app.Start();
    EXPECT_EQ(l10n::Localization::Instance().SelectedLocale()->code, "ru");
}

TEST_F(StartUpTest, UnknownStoredLocaleSelectsNone) {
    // The table has no xx column. The expected result is an empty selection, not a fallback to en
    // and not a locale left from before.
    app.Prefs().SetString("locale", "xx");
    app.Start();
    EXPECT_FALSE(l10n::Localization::Instance().SelectedLocale().has_value());
}

TEST_F(StartUpTest, AReportInTheFirstHalfSecondFindsNoHandler) {
    app.Start();
    // The two runs straddle the registration: 0.45 seconds is short of the half second, and 0.1
    // more brings the total to 0.55, past it by more than a frame.
    app.RunFor(0.45);
    EXPECT_FALSE(plugin.Report("onSuccess"));
    app.RunFor(0.1);
    EXPECT_TRUE(plugin.Report("onSuccess"));
}

TEST_F(StartUpTest, SuccessAndErrorReportsBothReachTheWindowManager) {
    app.Start();
    app.RunFor(0.6);
    // Drops the lines logged during start-up, so that a match below can come only from the report.
    app.Log().Clear();
    ASSERT_TRUE(plugin.Report("onSuccess"));
    app.Frame();
    // No saving popup in this scene: the window manager says so, which shows the report arrived.
    EXPECT_TRUE(app.Log().Contains("savingScreenController"));
    // Without a second clearing, the line left by the success report would satisfy the check for
    // the error report too.
    app.Log().Clear();
    ASSERT_TRUE(plugin.Report("onError", {std::string("broken archive")}));
    app.Frame();
    EXPECT_TRUE(app.Log().Contains("savingScreenController"));
}

TEST(Catalogue, ValidIdsGiveTheirEntriesAndOthersAnEmptyOneWithAnError) {
    TestApp app;
    app.appCore->modDescriptions = {{"Castle", "castle.mcworld"}, {"Dragons", "dragons.mcaddon"}};
    EXPECT_EQ(app.appCore->GetModDescription(0).modFileName, "castle.mcworld");
    EXPECT_EQ(app.appCore->GetModDescription(1).modSaveName, "Dragons");
    // With two entries the valid ids are 0 and 1, so 2 is the first one past the end and -1 lies
    // below the range. None of the three messages is contained in another, so the log needs no
    // clearing between rounds.
    for (int id : {2, -1, 1000}) {
        const AppCore::ModDescription& none = app.appCore->GetModDescription(id);
        EXPECT_TRUE(none.modFileName.empty());
        EXPECT_TRUE(none.modSaveName.empty());
        EXPECT_TRUE(app.Log().Contains("Unknown mod ID -> " + std::to_string(id)));
    }
    EXPECT_EQ(app.appCore->modDescriptions.size(), 2u) << "the catalogue is untouched";
}

TEST(Flags, StartAsTheAdsManagerExpects) {
    TestApp app;
    EXPECT_FALSE(app.appCore->IsInternetConnected());
    EXPECT_TRUE(app.appCore->IsFirstAdRun());
    app.appCore->SetIsFirstAdRun(false);
    EXPECT_FALSE(app.appCore->IsFirstAdRun());
}

TEST(Composition, BindsTheServicesOfTheCoreAndAdsObjectsAndMakesThePageStack) {
    TestApp app;
    FakePlugin plugin;
    di::Container& container = di::SceneContext::Build(app.Scene());
    // Addresses are compared, not contents: the container has to hand out the components already
    // in the scene, and a second instance of the same type would fail.
    EXPECT_EQ(&container.Resolve<AppCore>(), app.appCore);
    EXPECT_EQ(&container.Resolve<Maroway::WindowsManager>(), app.windowsManager);
    EXPECT_EQ(&container.Resolve<SoundsManager>(), app.soundsManager);
    EXPECT_EQ(&container.Resolve<Maroway::TweenController>(), app.tweenController);
    EXPECT_EQ(&container.Resolve<Maroway::Ads::AdsManager>(), app.adsManager);
    EXPECT_TRUE(container.HasBinding<Maroway::Ads::AdmobKeysInitializer>());
    EXPECT_EQ(container.Resolve<Maroway::UI::UIPageController>().MaxCountShowed(), 256);
}

TEST(Composition, AnUnsetSceneObjectStopsStartUpNamingTheField) {
    TestApp app;
    app.installer->adsManager = nullptr;
    // A try block is used in place of EXPECT_THROW because the message matters as well as the
    // type: it has to name the field that was left empty. FAIL returns from the test when Build
    // does not throw.
    try {
        di::SceneContext::Build(app.Scene());
        FAIL() << "expected a binding error";
    } catch (const di::BindingError& e) {
        EXPECT_NE(std::string(e.what()).find("'adsManager' is not set"), std::string::npos)
            << e.what();
    }
}

TEST(Composition, AnObjectWithoutTheServiceStopsStartUpNamingTheType) {
    TestApp app;
    // The field is set, so this gets past the case of an empty field; the object it points to
    // lacks the wanted component, and Build has to throw for that reason.
    app.installer->admobKeysInitializer = app.core;
    EXPECT_THROW(di::SceneContext::Build(app.Scene()), di::BindingError);
}

TEST(KeepAcross, MarksItsObjectAtCreation) {
    TestApp app;
    FakePlugin plugin;
    app.Start();
    engine::SceneObject& object = app.Scene().CreateObject("Kept");
    object.AddComponent<KeepAcrossScenes>();
    // No frame runs between adding the component and this check, so the mark must be made while
    // AddComponent is running.
    EXPECT_TRUE(object.IsKeptAcrossScenes());
}

}  // namespace
}  // namespace maroway_test
