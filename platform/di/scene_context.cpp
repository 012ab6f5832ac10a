#include "platform/di/scene_context.h"

#include <memory>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/fresh_start.h"
#include "platform/di/scene_installer.h"

namespace di {

namespace {

// One container per engine, dropped after the engine's scene (see the header).
std::unordered_map<engine::Engine*, std::unique_ptr<Container>>& Registry() {
    // Never destroyed: an engine torn down during static destruction still reaches it.
    static auto& registry = *new std::unordered_map<engine::Engine*, std::unique_ptr<Container>>;
    return registry;
}

const engine::FreshStart freshStart("di::SceneContext",
                                    [](engine::Engine& e) { Registry().erase(&e); });

}  // namespace

Container& SceneContext::Build(engine::Scene& scene) {
    engine::Engine* e = &scene.GetEngine();
    auto container = std::make_unique<Container>();
    for (SceneInstaller* installer : scene.FindComponents<SceneInstaller>(true))
        installer->InstallBindings(*container);
    InjectScene(*container, scene);
    // Kept only once the whole scene is injected: a failed start leaves no half-built container.
    auto& slot = Registry()[e];
    slot = std::move(container);
    return *slot;
}

Container* SceneContext::Find(engine::Engine& engine) {
    auto it = Registry().find(&engine);
    return it == Registry().end() ? nullptr : it->second.get();
}

void SceneContext::InjectScene(const Container& container, engine::Scene& scene) {
    for (const auto& [target, name] : container.OwnedInjectables())
        container.InjectInto(*target, name);
    for (Injectable* target : scene.FindComponents<Injectable>(true))
        container.InjectComponent(*target);
}

}  // namespace di
