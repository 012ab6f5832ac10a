// The composition root: binds the long-lived services of the scene into the container as single
// instances, before the container fills any injected reference.
#pragma once

#include <string>

#include "engine/ref.h"
#include "engine/scene.h"
#include "platform/di/scene_installer.h"

namespace Maroway::Composition {

class GameInstaller : public di::SceneInstaller {
public:
    // Set in the scene.
    engine::Ref<engine::SceneObject>
        appCore;  // carries AppCore, WindowsManager, SoundsManager, TweenController
    engine::Ref<engine::SceneObject> adsManager;            // carries AdsManager
    engine::Ref<engine::SceneObject> admobKeysInitializer;  // carries AdmobKeysInitializer
    // Settings from the pack, bound as services: empty keeps the built-in probe address, and the
    // packaged add-ons in the assets folder.
    std::string probeAddress;
    std::string packagedAddonsFolder;

    void InstallBindings(di::Container& container) override;

private:
    void InstallFromAppCore(di::Container& container);
    void InstallAds(di::Container& container);
    void InstallOtherComponents(di::Container& container);
    void InstallSettings(di::Container& container);
};

}  // namespace Maroway::Composition
