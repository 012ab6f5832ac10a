// What the screens' fixtures share: a scratch folder for packaged add-ons and data, a simulated
// engine over it with its log captured and its clicks and opened addresses recorded, and a real
// scene of the core object, the ads objects on the stand-in networks and the canvas, to which each
// fixture adds the screens it needs through the scene builders.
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

namespace screens_test {

namespace fs = std::filesystem;

class ScreensTest : public ::testing::Test {
protected:
    // A fresh /tmp/maroway-<name>-* with assets/addons and data, and the networks' profiles set.
    void MakeScratch(const std::string& name) {
        std::string pattern = "/tmp/maroway-" + name + "-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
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

    // A fresh simulated engine on the scratch folder, with an empty scene.
    void NewEngine(const std::string& applicationIdentifier) {
        Stop();
        engine::EngineOptions options;
        options.simulated = true;
        options.paths = {root / "data", root / "assets", applicationIdentifier};
        engine = std::make_unique<engine::Engine>(std::move(options));
        capture = std::make_unique<engine::LogCapture>(engine->GetLog());
        clicks = 0;
        engine->AddObserver([this](const engine::Observation& o) {
            if (o.kind == "sound") ++clicks;
            if (o.kind == "open-url") opened.push_back(o.detail);
        });
    }

    // The translations table from CSV text, in English.
    static void UseTranslations(const char* csv) {
        auto& l = l10n::Localization::Instance();
        l.AddTable("Translations", l10n::StringTable::FromCsv(csv, "test"));
        l.SetSelectedLocale(l.GetLocale("en"));
    }

    static std::string FileName(int i) { return "mod" + std::to_string(i) + ".mcpack"; }
    void AddMods(int count) {
        for (int i = 0; i < count; ++i)
            pack.mods.push_back(
                {"Save" + std::to_string(i), FileName(i), "title", "description", "", ""});
    }

    // The core and ads objects for the pack, the canvas with its popup layer, the screens that
    // `addScreens` builds, then the builders' later steps, the injection, the scene start and the
    // first frame.
    void BuildScene(const std::function<void(scene::SceneBuild&)>& addScreens) {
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
        auto& installer =
            scene.CreateObject("GameInstaller").AddComponent<Maroway::Composition::GameInstaller>();
        installer.appCore = &core;
        installer.adsManager = &ads;
        installer.admobKeysInitializer = &keys;

        auto& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::LayoutRect>();
        canvas.AddComponent<engine::Canvas>();
        ui = std::make_unique<scene::WidgetFactory>(pack, "en");
        auto& popups = ui->Group(canvas, "Popups", scene::Place::Fill());
        scene::SceneBuild build{scene, pack, canvas, popups, core, ads, keys, *ui, {}, {}};
        addScreens(build);
        for (std::size_t i = 0; i < build.laterSteps.size(); ++i) build.laterSteps[i](build);
        popups.SetSiblingIndex(static_cast<int>(canvas.Children().size()) - 1);
        di::SceneContext::Build(scene);
        engine->StartScene();
        engine->Frame();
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
    bool LogHas(engine::LogLevel level, const std::string& text) const {
        for (auto& line : capture->Lines())
            if (line.level == level && line.text.find(text) != std::string::npos) return true;
        return false;
    }
    int LogCount(const std::string& text) const {
        int n = 0;
        for (auto& line : capture->Lines()) n += line.text.find(text) != std::string::npos;
        return n;
    }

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
    std::vector<std::string> opened;  // addresses handed to the system, in order
};

}  // namespace screens_test
