#include "engine/scene.h"

#include "engine/engine.h"

namespace engine {
struct OwnedRoutine {};
bool RoutineHandle::IsRunning() const { return false; }
void RoutineHandle::Stop() {}
Component::Component() : token_(std::make_shared<const int>(0)) {}
Component::~Component() = default;
Scene& Component::GetScene() const { return object_->GetScene(); }
Engine& Component::GetEngine() const { return GetScene().GetEngine(); }
LayoutRect* Component::Rect() const { return nullptr; }
void Component::SetEnabled(bool enabled) { enabled_ = enabled; }
bool Component::IsActiveAndEnabled() const { return enabled_ && object_->ActiveInHierarchy(); }
RoutineHandle Component::StartRoutine(Routine) { return {}; }
void Component::StopAllRoutines() {}
SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), token_(std::make_shared<const int>(0)) {}
SceneObject::~SceneObject() = default;
bool SceneObject::ActiveInHierarchy() const {
    return activeSelf_ && (!parent_ || parent_->ActiveInHierarchy());
}
void SceneObject::SetActive(bool active) { activeSelf_ = active; }
void SceneObject::SetParent(SceneObject* parent) { parent_ = parent; }
int SceneObject::SiblingIndex() const { return 0; }
void SceneObject::SetSiblingIndex(int) {}
SceneObject* SceneObject::Find(std::string_view) const { return nullptr; }
Component& SceneObject::Attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    components_.push_back(std::move(component));
    return *components_.back();
}
struct Scene::Impl {};
Scene::Scene(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>()) {}
Scene::~Scene() = default;
SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
    auto* o = objects_.back().get();
    o->parent_ = parent;
    if (parent) parent->children_.push_back(o);
    else roots_.push_back(o);
    return *o;
}
void Scene::Destroy(SceneObject&) {}
void Scene::Destroy(Component&) {}
SceneObject* Scene::Find(std::string_view) const { return nullptr; }
void Scene::RunFirstFrameAndUpdateHooks() {}
void Scene::AdvanceRoutines(WaitKind, float) {}
void Scene::Guard(std::string_view, const std::function<void()>& fn) { fn(); }
}  // namespace engine
