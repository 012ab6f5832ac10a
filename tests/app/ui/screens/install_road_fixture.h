// A small real scene for the install road: the core object, the ads objects on the stand-in
// networks, a stand-in main menu, and the install road's screens as the scene builder makes them,
// over a scratch folder with packaged add-ons. The installer plugin and the content opener are fakes
// on the native bridge that record their calls.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install/android_content_opener_wrapper.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/framework/animation_alpha_element.h"
#include "app/ui/framework/base_screen_controller.h"
#include "app/ui/framework/base_screen_view.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/screens/consent/consent_screen_controller.h"
#include "app/ui/screens/consent/consent_screen_view.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/native/bridge.h"
#include "scene/scene_build.h"
#include "scene/screens/install_road_scene.h"
#include "tests/app/ui/screens/screens_fixture.h"

namespace install_road_test {

namespace fs = std::filesystem;

// The installer plugin and the content opener of the desktop, reduced to what the road needs.
struct FakeNative {
    std::vector<std::string> calls;  // "Method(args)" in order
    std::shared_ptr<native::Proxy> callback;
    bool mcpeInstalled = true;
    std::string applyModError;              // thrown by "ApplyMod" when set
    std::function<void()> onOpenContent;    // runs inside "OpenContent"
    std::string handler = "Game Launcher";  // the other app that opens add-on files; "": none

    FakeNative() {
        native::ClassDefinition plugin;
        plugin.constructor = [](const native::Args&) {
            return std::make_shared<native::Object>(MinecraftPlugin::PluginClassName);
        };
        auto record = [this](std::string name,
                             std::function<native::Value(const native::Args&)> f) {
            return [this, name, f](const native::Args& a) {
                calls.push_back(name + "(" + native::Bridge::Describe(a) + ")");
                return f ? f(a) : native::Value{};
            };
        };
        plugin.staticMethods["Init"] = record("Init", {});
        plugin.staticMethods["SetCallbacks"] =
            record("SetCallbacks", [this](const native::Args& a) {
                callback = native::Bridge::ProxyArg(a, 0, "SetCallbacks");
                return native::Value{};
            });
        plugin.staticMethods["ApplyMod"] =
            record("ApplyMod", [this](const native::Args&) -> native::Value {
                if (!applyModError.empty()) throw std::runtime_error(applyModError);
                return {};
            });
        plugin.staticMethods["IsMcpeInstalled"] =
            record("IsMcpeInstalled",
                   [this](const native::Args&) { return native::Value{mcpeInstalled}; });
        native::Bridge::RegisterClass(MinecraftPlugin::PluginClassName, std::move(plugin));
        native::ClassDefinition opener;
        opener.staticMethods["OpenContent"] =
            record("OpenContent", [this](const native::Args&) -> native::Value {
                if (onOpenContent) onOpenContent();
                return {};
            });
        opener.staticMethods["FindHandler"] =
            record("FindHandler", [this](const native::Args&) -> native::Value { return handler; });
        native::Bridge::RegisterClass(AndroidContentOpenerWrapper::contentOpenerClassName,
                                      std::move(opener));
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
    "msg_ad_closed_early,Not installed: the ad was closed early,Не установлено,Não instalado\n"
    "msg_rate_no_store,No store,Нет магазина,Sem loja\n"
    "msg_rate_failed,Rating failed,Оценка не открылась,Avaliação falhou\n"
    "msg_open_failed,Not opened: {0},Не открыто: {0},Não aberto: {0}\n"
    "msg_install_failed,The add-on could not be installed,Не удалось установить,Não foi possível instalar\n"
    "install_result_success,Installed,Установлено,Instalado\n"
    "install_result_failed,Not installed,Не установлено,Não instalado\n"
    "install_result_opened,Opened in the game,Открыто в игре,Aberto no jogo\n"
    "install_result_opened_in,Opened in {0},Открыто в {0},Aberto em {0}\n"
    "install_result_success_world,World installed,Мир установлен,Mundo instalado\n"
    "install_result_success_template,Template installed,Шаблон установлен,Modelo instalado\n"
    "install_failed_addon,Add-on missing,Дополнение отсутствует,Complemento ausente\n"
    "install_failed_space,Disk full,Диск заполнен,Disco cheio\n"
    "install_failed_permission,No permission,Нет прав,Sem permissão\n"
    "install_failed_refused,Refused: {0},Отклонено: {0},Recusado: {0}\n"
    "install_failed_no_game_folder,No game folder,Нет папки игры,Sem pasta do jogo\n"
    "saving_text,Saving…,Сохранение…,Salvando…\n"
    "saving_waiting,Waiting for another install,Ждём другую установку,Aguardando outra instalação\n"
    "versions_1,1.20 and later,1.20 и новее,1.20 e posterior\n"
    "versions_2,1.19 and later,1.19 и новее,1.19 e posterior\n"
    "versions_3,1.18 and later,1.18 и новее,1.18 e posterior\n";

class InstallRoadTest : public screens_test::ScreensTest {
protected:
    static constexpr int kMods = 3;
    static constexpr float kHelpFade = 0.3f;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MakeScratch("screens"));
        for (int i = 0; i < kMods; ++i)
            std::ofstream(root / "assets" / "addons" / FileName(i)) << "add-on " << i;
        native = std::make_unique<FakeNative>();
        Start();
    }

    void TearDown() override {
        Stop();
        native.reset();
        ScreensTest::TearDown();
    }

    void Start() {
        NewEngine("com.maroway.screens");
        UseTranslations(kTranslations);
        AddMods(kMods);
        BuildScene([&](scene::SceneBuild& build) {
            // The other builders' screens, as far as the window manager meets them: plain pages,
            // the main menu the root one, the privacy screen with its scrolled text, the help
            // screen with a hide transition, and the consent page with a view of its own type and
            // no widgets.
            auto standIn = [&](const std::string& name,
                               bool consent = false) -> engine::SceneObject& {
                auto& o = ui->Panel(build.canvas, name, scene::Place::Fill());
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
        });
        windows->ShowStartMenu();
        // Past the installer handlers' registration and the ads manager's start.
        Run(1.5);
    }

    std::string Text(const std::string& path) {
        auto* label = Find(path).GetComponent<engine::TextLabel>();
        return label ? label->text : "<no label>";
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

    std::unique_ptr<FakeNative> native;
};

}  // namespace install_road_test
