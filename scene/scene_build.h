// What a screens builder receives while the one scene is built from a pack.
//
// Each screens group provides, in scene/screens/<group>_scene.h,
//     void Build<Group>Screens(scene::SceneBuild& build);
// BuildScene calls every builder in a fixed order, then every build.Later(...) step (wiring that
// needs all screens to exist, such as the window manager's screen references), then the
// container's injection and the scene start. Objects a later step needs go into build.objects
// under their scene name ("MainMenu", "AppDescription0", ...).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "scene/pack.h"
#include "scene/widget_factory.h"

namespace scene {

struct SceneBuild {
    engine::Scene& scene;
    const Pack& pack;
    engine::SceneObject& canvas;      // Canvas, reference 1080x1920 portrait; pages are children
    engine::SceneObject& popupLayer;  // last child of the canvas: popups draw above every page
    engine::SceneObject& coreObject;  // "AppCore": AppCore, WindowsManager, SoundsManager, ...
    engine::SceneObject& adsObject;   // "AdsManager"
    engine::SceneObject& keysObject;  // "AdmobKeysInitializer"
    WidgetFactory& ui;
    std::map<std::string, engine::SceneObject*> objects;
    std::vector<std::function<void(SceneBuild&)>> laterSteps;
    // Image path -> whether its file is in the pack: asked of the file system once per build, not
    // once per screen that shows it.
    std::map<std::string, bool> imageInPack;

    // A step that runs after every builder (in the order added).
    void Later(std::function<void(SceneBuild&)> step) { laterSteps.push_back(std::move(step)); }
    // The object registered under name, or nullptr.
    engine::SceneObject* Object(const std::string& name) const {
        auto it = objects.find(name);
        return it == objects.end() ? nullptr : it->second;
    }
};

}  // namespace scene
