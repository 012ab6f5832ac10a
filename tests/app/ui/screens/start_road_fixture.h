// A small real scene for the start road: the core object, the ads objects on the stand-in networks,
// and every screen as the scene builders make them (the start road's, and the install road's for
// the mod list and the window manager's wiring), over a scratch data folder that survives a restart.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/l10n/localization.h"
#include "scene/scene_build.h"
#include "scene/screens/install_road_scene.h"
#include "scene/screens/my_addons_scene.h"
#include "scene/screens/start_road_scene.h"
#include "tests/app/ui/screens/screens_fixture.h"

namespace start_road_test {

namespace fs = std::filesystem;

inline const char* kStartTranslations =
    "keys,ru,en,pt\n"
    "loading,Загрузка,Loading,Carregando\n"
    "main_to_mods,Моды,Mods,Mods de jogo\n"
    "main_help,Как установить,How to install,Como instalar\n";

class StartRoadTest : public screens_test::ScreensTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeScratch("start")); }

    // A fresh engine on the same data folder; `beforeStart` may set preferences first. Runs the
    // scene start and the first frame.
    void Start(const std::function<void(engine::PreferenceStore&)>& beforeStart = {}) {
        NewEngine("com.maroway.start");
        if (beforeStart) beforeStart(engine->Prefs());
        UseTranslations(kStartTranslations);

        pack = {};
        pack.title = "Test pack";
        pack.urls.store = "https://store.example.com/developer?id=Test";
        pack.urls.primaryPolicy = "https://primary.example.com/privacy";
        pack.urls.secondaryPolicy = "https://secondary.example.com/privacy";
        pack.ads.popupDelay = popupDelay;
        AddMods(2);
        BuildScene([](scene::SceneBuild& build) {
            scene::BuildStartRoadScreens(build);
            scene::BuildInstallRoadScreens(build);
        });
    }

    // The test pack with two mods, and a scene of the start and install roads and My add-ons, for
    // the tests of what the My add-ons page and the import panel add to the app.
    void BuildWithMyAddons(const char* translations) {
        UseTranslations(translations);
        pack = {};
        pack.title = "Test pack";
        pack.ads.popupDelay = popupDelay;
        AddMods(2);
        BuildScene([](scene::SceneBuild& build) {
            scene::BuildStartRoadScreens(build);
            scene::BuildInstallRoadScreens(build);
            scene::BuildMyAddonsScreens(build);
        });
    }

    // Both consent answers stored: start-up goes straight to loading.
    static void ConsentStored(engine::PreferenceStore& prefs) {
        prefs.SetString("IsAdmobNpa", "0");
        prefs.SetString("IsFallbackAdsConsent", "true");
    }

    // Start with consent stored and run until the main menu has taken over and settled.
    void StartOnMainMenu(const std::function<void(engine::PreferenceStore&)>& more = {}) {
        Start([&](engine::PreferenceStore& prefs) {
            ConsentStored(prefs);
            if (more) more(prefs);
        });
        Run(8);
        ASSERT_EQ(ActivePage(), "MainMenu");
    }

    void BackKey() {
        engine->GetInput().QueueBackKey();
        engine->Frame();
    }
    std::string Text(const std::string& path) {
        auto* label = Find(path).GetComponentInChildren<engine::TextLabel>(true);
        return label ? label->text : "<no label>";
    }
    bool ToggleOn(const std::string& path) {
        auto* toggle = Find(path).GetComponent<engine::Toggle>();
        return toggle && toggle->IsOn();
    }
    std::string Pref(const std::string& key) {
        auto& prefs = engine->Prefs();
        return prefs.HasKey(key) ? prefs.Describe(key) : "<none>";
    }
    static std::string SelectedLocale() {
        const auto& selected = l10n::Localization::Instance().SelectedLocale();
        return selected ? selected->code : "<none>";
    }

    float popupDelay = 3;  // the pack's, read by the loading screen at its first frame
};

}  // namespace start_road_test
