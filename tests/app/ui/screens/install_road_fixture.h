// A small real scene for the install road: the core object, the ads objects on the stand-in
// networks, a stand-in main menu, and the install road's screens as the scene builder makes them,
// over a scratch folder with packaged add-ons. The installer plugin and the content opener are fakes
// on the native bridge that record their calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
#include "app/install/android_content_opener_wrapper.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/screens/consent/consent_screen_controller.h"
#include "app/ui/screens/consent/consent_screen_view.h"
#include "app/ui/framework/animation_alpha_element.h"
#include "app/ui/framework/base_screen_controller.h"
#include "app/ui/framework/base_screen_view.h"
#include "app/ui/framework/tween_controller.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/adsdk/simulation.h"
#include "platform/di/scene_context.h"
#include "platform/l10n/localization.h"
#include "platform/native/bridge.h"
#include "scene/scene_build.h"
#include "scene/screens/install_road_scene.h"

namespace install_road_test {

namespace fs = std::filesystem;

// The installer plugin and the content opener of the desktop, reduced to what the road needs.
struct FakeNative {
    std::vector<std::string> calls;  // "Method(args)" in order
    std::shared_ptr<native::Proxy> callback;
    bool mcpeInstalled = true;

    FakeNative() {
        native::ClassDefinition plugin;
        plugin.constructor = [](const native::Args&) {
            return std::make_shared<native::Object>(MinecraftPlugin::PluginClassName);
        };
        auto record = [this](std::string name, std::function<native::Value(const native::Args&)> f) {
            return [this, name, f](const native::Args& a) {
                calls.push_back(name + "(" + native::Bridge::Describe(a) + ")");
                return f ? f(a) : native::Value{};
            };
        };
        plugin.staticMethods["Init"] = record("Init", {});
        plugin.staticMethods["SetCallbacks"] = record("SetCallbacks", [this](const native::Args& a) {
            callback = native::Bridge::ProxyArg(a, 0, "SetCallbacks");
            return native::Value{};
        });
        plugin.staticMethods["ApplyMod"] = record("ApplyMod", {});
        plugin.staticMethods["IsMcpeInstalled"] =
            record("IsMcpeInstalled", [this](const native::Args&) { return native::Value{mcpeInstalled}; });
        native::Bridge::RegisterClass(MinecraftPlugin::PluginClassName, std::move(plugin));
        native::ClassDefinition opener;
        opener.staticMethods["OpenContent"] = record("OpenContent", {});
        native::Bridge::RegisterClass(AndroidContentOpenerWrapper::contentOpenerClassName, std::move(opener));
    }
    ~FakeNative() {
        native::Bridge::UnregisterClass(MinecraftPlugin::PluginClassName);
        native::Bridge::UnregisterClass(AndroidContentOpenerWrapper::contentOpenerClassName);
    }
    int Count(const std::string& method) const {
        int n = 0;
        for (auto& c : calls) n += c.rfind(method + "(", 0) == 0;
        return n;
    }
    // The plugin's report, as it arrives from its own thread.
    void ReportSuccess() { callback->Invoke("onSuccess", {}); }
    void ReportError(const std::string& message) { callback->Invoke("onError", {message}); }
};

inline const char* kTranslations =
    "keys,en,ru,pt\n"
    "mods_title,Mods,Моды,Mods\n"
    "msg_not_installed,Minecraft is not installed,Minecraft не установлен,Minecraft não está instalado\n"
    "msg_install_failed,The add-on could not be installed,Не удалось установить,Não foi possível instalar\n"
    "install_result_success,Installed,Установлено,Instalado\n"
    "install_result_failed,Not installed,Не установлено,Não instalado\n"
    "install_result_opened,Opened in the game,Открыто в игре,Aberto no jogo\n"
    "versions_1,1.20 and later,1.20 и новее,1.20 e posterior\n"
    "versions_2,1.19 and later,1.19 и новее,1.19 e posterior\n"
    "versions_3,1.18 and later,1.18 и новее,1.18 e posterior\n";

class InstallRoadTest : public ::testing::Test {
protected:
    static constexpr int kMods = 3;
    static constexpr float kHelpFade = 0.3f;

    void SetUp() override {
        char pattern[] = "/tmp/maroway-screens-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "assets" / "addons");
        fs::create_directories(root / "data");
        for (int i = 0; i < kMods; ++i) std::ofstream(root / "assets" / "addons" / FileName(i)) << "add-on " << i;
        adsdk::SetProfiles(primaryProfile, secondaryProfile);
        native = std::make_unique<FakeNative>();
        Start();
    }

    void TearDown() override {
        capture.reset();
        engine.reset();
        native.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static std::string FileName(int i) { return "mod" + std::to_string(i) + ".mcpack"; }

    void Start() {
        engine::EngineOptions options;
        options.simulated = true;
        options.paths = {root / "data", root / "assets", "com.maroway.screens"};
        engine = std::make_unique<engine::Engine>(std::move(options));
        capture = std::make_unique<engine::LogCapture>(engine->GetLog());
        engine->AddObserver([this](const engine::Observation& o) {
            if (o.kind == "sound") ++clicks;
        });

        auto& l = l10n::Localization::Instance();
        l.AddTable("Translations", l10n::StringTable::FromCsv(kTranslations, "test"));
        l.SetSelectedLocale(l.GetLocale("en"));

        for (int i = 0; i < kMods; ++i)
            pack.mods.push_back({"Save" + std::to_string(i), FileName(i), "title", "description", "", ""});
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
        auto& keys = scene.CreateObject("AdmobKeysInitializer");
        auto& init = keys.AddComponent<Maroway::Ads::AdmobKeysInitializer>();
        auto keysModel = std::make_shared<AdmobKeysConfigModel>();
        keysModel->AppId = "test-app";
        keysModel->BannerId = "test-banner";
        keysModel->InterstitialAdId = "test-interstitial";
        keysModel->RewardedAdId = "test-rewarded";
        keysModel->NativeAdId = "test-native";
        init.defaultAppKeys = keysModel;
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
        // The other builders' screens, as far as the window manager meets them: plain pages, the
        // main menu the root one, the privacy screen with its scrolled text, the help screen with a
        // hide transition, and the consent page with a view of its own type and no widgets.
        auto standIn = [&](const std::string& name, bool consent = false) -> engine::SceneObject& {
            auto& o = ui->Panel(canvas, name, scene::Place::Fill());
            Maroway::UI::UIPage::AddTo(o);
            if (consent) {
                o.AddComponent<Maroway::UI::ConsentScreen::ConsentScreenView>();
                o.AddComponent<Maroway::UI::ConsentScreen::ConsentScreenController>();
            } else {
                o.AddComponent<Maroway::UI::BaseScreenView>();
                o.AddComponent<Maroway::UI::BaseScreenController>();
            }
            build.objects[name] = &o;
            return o;
        };
        standIn("MainMenu");
        auto& privacy = standIn("PrivacyScreen");
        ui->ScrollView(privacy, "policyScroll", scene::Place::Fill());
        auto& help = standIn("HelpScreen");
        auto& fade = help.AddComponent<Maroway::AnimationAlphaElement>();
        fade.target = help.GetComponent<engine::Image>();
        fade.animationElementModel.duration = kHelpFade;
        fade.animationElementModel.startValue = 0;
        fade.animationElementModel.endValue = 1;
        auto* helpView = help.GetComponent<Maroway::UI::BaseScreenView>();
        helpView->withAnimation = true;
        helpView->animationElements.emplace_back(&fade);
        standIn("ConsentScreen", true);
        scene::BuildInstallRoadScreens(build);
        for (std::size_t i = 0; i < build.laterSteps.size(); ++i) build.laterSteps[i](build);
        popups.SetSiblingIndex(static_cast<int>(canvas.Children().size()) - 1);
        di::SceneContext::Build(scene);
        engine->StartScene();
        engine->Frame();
        windows->ShowStartMenu();
        // Past the installer handlers' registration and the ads manager's start.
        Run(1.5);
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
    std::string ActivePage() {
        auto* page = Maroway::UI::UIPageController::ActiveNow();
        return page ? page->Object().Name() : "";
    }
    // A finger's press at the centre of the widget, delivered in the next frame.
    void Click(const std::string& path) {
        engine::Rect r = Find(path).GetComponent<engine::LayoutRect>()->WorldRect();
        engine->GetInput().QueuePress({r.x + r.width / 2, r.y + r.height / 2});
        engine->Frame();
    }
    std::string Text(const std::string& path) {
        auto* label = Find(path).GetComponent<engine::TextLabel>();
        return label ? label->text : "<no label>";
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
    bool AddonCopied(int i) const { return fs::exists(root / "data" / "addons" / FileName(i)); }

    // From the main menu to the description page of mod `id`, as the user goes.
    void OpenDescription(int id) {
        windows->ShowModSelectionScreen();
        Run(0.5);
        Click("ModSelection/ModItem" + std::to_string(id));
        Run(0.5);
    }
    // On to the install page through the watch-ad popup's no-ad road.
    void OpenInstallPage(int id) {
        OpenDescription(id);
        Click("AppDescription" + std::to_string(id) + "/installButton");
        Click("WatchAdPopup/yesButton");
        Run(0.5);
    }

    std::string primaryProfile = "nofill";
    std::string secondaryProfile = "nofill";
    fs::path root;
    scene::Pack pack;
    std::unique_ptr<scene::WidgetFactory> ui;
    std::unique_ptr<FakeNative> native;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::LogCapture> capture;
    Maroway::WindowsManager* windows = nullptr;
    Maroway::Ads::AdsManager* adsManager = nullptr;
    int clicks = 0;
};

}  // namespace install_road_test
