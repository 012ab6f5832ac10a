// A small real scene for the start road: the core object, the ads objects on the stand-in networks,
// and every screen as the scene builders make them (the start road's, and the install road's for
// the mod list and the window manager's wiring), over a scratch data folder that survives a restart.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ads/admob_keys_initializer.h"
#include "app/ads/ads_manager.h"
#include "app/core/app_core.h"
#include "app/core/game_installer.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/tween_controller.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/adsdk/simulation.h"
#include "platform/di/scene_context.h"
#include "platform/l10n/localization.h"
#include "scene/scene_build.h"
#include "scene/screens/install_road_scene.h"
#include "scene/screens/start_road_scene.h"

namespace start_road_test {

namespace fs = std::filesystem;

inline const char* kStartTranslations =
    "keys,ru,en,pt\n"
    "loading,Загрузка,Loading,Carregando\n"
    "main_to_mods,Моды,Mods,Mods de jogo\n"
    "main_help,Как установить,How to install,Como instalar\n";

class StartRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/maroway-start-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "assets" / "addons");
        fs::create_directories(root / "data");
        adsdk::SetProfiles(primaryProfile, secondaryProfile);
    }

    void TearDown() override {
        Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void Stop() {
        capture.reset();
        engine.reset();
    }

    // A fresh engine on the same data folder; `beforeStart` may set preferences first. Runs the
    // scene start and the first frame.
    void Start(const std::function<void(engine::PreferenceStore&)>& beforeStart = {}) {
        Stop();
        engine::EngineOptions options;
        options.simulated = true;
        options.paths = {root / "data", root / "assets", "com.maroway.start"};
        engine = std::make_unique<engine::Engine>(std::move(options));
        capture = std::make_unique<engine::LogCapture>(engine->GetLog());
        clicks = 0;
        engine->AddObserver([this](const engine::Observation& o) {
            if (o.kind == "sound") ++clicks;
            if (o.kind == "open-url") opened.push_back(o.detail);
        });
        if (beforeStart) beforeStart(engine->Prefs());

        auto& l = l10n::Localization::Instance();
        l.AddTable("Translations", l10n::StringTable::FromCsv(kStartTranslations, "test"));
        l.SetSelectedLocale(l.GetLocale("en"));

        pack = {};
        pack.title = "Test pack";
        pack.urls.store = "https://store.example.com/developer?id=Test";
        pack.urls.primaryPolicy = "https://primary.example.com/privacy";
        pack.urls.secondaryPolicy = "https://secondary.example.com/privacy";
        pack.ads.popupDelay = popupDelay;
        for (int i = 0; i < 2; ++i)
            pack.mods.push_back({"Save" + std::to_string(i), "mod" + std::to_string(i) + ".mcpack", "title",
                                 "description", "", ""});
        engine::Scene& scene = engine->GetScene();
        auto& core = scene.CreateObject("AppCore");
        auto& appCore = core.AddComponent<Maroway::Core::AppCore>();
        for (auto& m : pack.mods) appCore.modDescriptions.push_back({m.saveName, m.fileName});
        windows = &core.AddComponent<Maroway::WindowsManager>();
        core.AddComponent<engine::AudioSource>();
        core.AddComponent<Maroway::SoundsManager>().clickClip.name = "click";
        core.AddComponent<Maroway::TweenController>();
        auto& ads = scene.CreateObject("AdsManager");
        adsManager = &ads.AddComponent<Maroway::Ads::AdsManager>();
        adsManager->popupDelay = pack.ads.popupDelay;
        auto& keys = scene.CreateObject("AdmobKeysInitializer");
        auto& init = keys.AddComponent<Maroway::Ads::AdmobKeysInitializer>();
        init.defaultAppKeys = std::make_shared<AdmobKeysConfigModel>();
        init.defaultAppKeys->AppId = "test-app";
        init.defaultAppKeys->BannerId = "test/banner";
        init.defaultAppKeys->InterstitialAdId = "test/interstitial";
        init.defaultAppKeys->RewardedAdId = "test/rewarded";
        init.defaultAppKeys->NativeAdId = "test/native";
        auto& installer = scene.CreateObject("GameInstaller").AddComponent<Maroway::Composition::GameInstaller>();
        installer.appCore = &core;
        installer.adsManager = &ads;
        installer.admobKeysInitializer = &keys;

        auto& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::LayoutRect>();
        canvas.AddComponent<engine::Canvas>();
        ui = std::make_unique<scene::WidgetFactory>(pack, "en");
        auto& popups = ui->Group(canvas, "Popups", scene::Place::Fill());
        scene::SceneBuild build{scene, pack, canvas, popups, core, ads, keys, *ui, {}, {}};
        scene::BuildStartRoadScreens(build);
        scene::BuildInstallRoadScreens(build);
        for (std::size_t i = 0; i < build.laterSteps.size(); ++i) build.laterSteps[i](build);
        popups.SetSiblingIndex(static_cast<int>(canvas.Children().size()) - 1);
        di::SceneContext::Build(scene);
        engine->StartScene();
        engine->Frame();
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

    void Run(double seconds) { engine->RunFor(seconds); }
    void Frames(int n) { engine->RunFrames(n); }

    engine::SceneObject& Find(const std::string& path) {
        engine::SceneObject* o = engine->GetScene().Find(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        return *o;
    }
    bool Visible(const std::string& path) {
        engine::SceneObject* o = engine->GetScene().Find(path);
        return o && o->ActiveInHierarchy();
    }
    static std::string ActivePage() {
        auto* page = Maroway::UI::UIPageController::ActiveNow();
        return page ? page->Object().Name() : "";
    }
    // A finger's press at the centre of the widget, delivered in the next frame.
    void Click(const std::string& path) {
        engine::Rect r = Find(path).GetComponent<engine::LayoutRect>()->WorldRect();
        engine->GetInput().QueuePress({r.x + r.width / 2, r.y + r.height / 2});
        engine->Frame();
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
    int LogCount(const std::string& text) const {
        int n = 0;
        for (auto& line : capture->Lines()) n += line.text.find(text) != std::string::npos;
        return n;
    }
    static std::string SelectedLocale() {
        const auto& selected = l10n::Localization::Instance().SelectedLocale();
        return selected ? selected->code : "<none>";
    }

    float popupDelay = 3;  // the pack's, read by the loading screen at its first frame
    std::string primaryProfile = "nofill";
    std::string secondaryProfile = "nofill";
    fs::path root;
    scene::Pack pack;
    std::unique_ptr<scene::WidgetFactory> ui;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::LogCapture> capture;
    Maroway::WindowsManager* windows = nullptr;
    Maroway::Ads::AdsManager* adsManager = nullptr;
    int clicks = 0;
    std::vector<std::string> opened;
};

}  // namespace start_road_test
