/*
 * Turns the scene's object references and settings into container bindings. InstallBindings runs
 * four steps in turn; the first two pass each scene object through a check that throws on an unset
 * reference, so a broken scene ends the installation before the remaining steps run. The page
 * controller needs no scene object, and the two settings are bound as plain values.
 */
#include "app/core/game_installer.h"

#include <string>

#include "app/ads/admob_keys_initializer.h"
#include "app/ads/ads_manager.h"
#include "app/core/app_core.h"
#include "app/core/internet_helper.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/framework/tween_controller.h"
#include "app/ui/framework/ui_page_controller.h"
#include "platform/di/container.h"

namespace Maroway::Composition {

namespace {

// A scene object reference left unset is a broken scene: stop start-up and say which one.
engine::SceneObject& Required(const engine::Ref<engine::SceneObject>& object, const char* field) {
    if (!object)
        throw di::BindingError(std::string("GameInstaller: the scene object '") + field +
                               "' is not set; set it in the scene");
    return *object;
}

}  // namespace

void GameInstaller::InstallBindings(di::Container& container) {
    InstallFromAppCore(container);
    InstallAds(container);
    InstallOtherComponents(container);
    InstallSettings(container);
}

void GameInstaller::InstallFromAppCore(di::Container& container) {
    engine::SceneObject& core = Required(appCore, "appCore");
    // The check above covers only the object reference, not whether the four components bound here
    // are on it.
    container.Bind<Core::AppCore>().FromComponentOn(core);
    container.Bind<WindowsManager>().FromComponentOn(core);
    container.Bind<SoundsManager>().FromComponentOn(core);
    container.Bind<TweenController>().FromComponentOn(core);
}

void GameInstaller::InstallAds(di::Container& container) {
    container.Bind<Ads::AdmobKeysInitializer>().FromComponentOn(
        Required(admobKeysInitializer, "admobKeysInitializer"));
    container.Bind<Ads::AdsManager>().FromComponentOn(Required(adsManager, "adsManager"));
}

void GameInstaller::InstallOtherComponents(di::Container& container) {
    // Made with the constructor's default argument: a limit of 256 entries.
    container.Bind<UI::UIPageController>().FromNew();
}

void GameInstaller::InstallSettings(di::Container& container) {
    // Starts with the default address, which an empty scene value leaves in place. Any other value
    // is taken as it is; its scheme is checked only when the probe runs.
    InternetHelper::Settings probe;
    if (!probeAddress.empty()) probe.probeAddress = probeAddress;
    container.Bind<InternetHelper::Settings>().FromValue(std::move(probe));
    // An empty folder is passed on as it stands, unlike the address above.
    container.Bind<MinecraftPlugin::Settings>().FromValue({packagedAddonsFolder});
}

}  // namespace Maroway::Composition
