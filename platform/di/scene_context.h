// Builds the scene's container and injects the scene, before the scene starts.
//
// Build, after the scene's objects exist and before engine::Engine::StartScene:
//   1. finds every SceneInstaller in the scene, inactive objects included, in scene order, and
//      runs its InstallBindings;
//   2. injects the container-made objects that are Injectable, in binding order;
//   3. calls Inject on every component that is Injectable, inactive objects included, in scene
//      order (depth first, children in order, components in order on each object).
// Throws di::BindingError naming the type and the receiver when a binding is missing; the scene
// must not be started then. The container lives until the engine is destroyed (after the scene,
// so components may use container-made services up to their destroy hooks).
#pragma once

#include "engine/scene.h"
#include "platform/di/container.h"

namespace engine {
class Engine;
}

namespace di {

class SceneContext {
public:
    static Container& Build(engine::Scene& scene);
    // The container Build made for this engine; null before.
    static Container* Find(engine::Engine& engine);
    // The service T bound in engine's container; null before Build or where T is not bound. For
    // objects made at run time, which the container never injects.
    template <class T> static T* FindService(engine::Engine& engine) {
        Container* container = Find(engine);
        return container && container->HasBinding<T>() ? &container->Resolve<T>() : nullptr;
    }
    // Steps 2 and 3 alone, on a container owned by the caller.
    static void InjectScene(const Container& container, engine::Scene& scene);
};

}  // namespace di
