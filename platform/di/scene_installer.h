// A component that binds the scene's services: the scene's composition root.
#pragma once

#include "engine/scene.h"

namespace di {

class Container;

class SceneInstaller : public engine::Component {
public:
    // Called once by SceneContext::Build, before any injection.
    virtual void InstallBindings(Container& container) = 0;
};

}  // namespace di
