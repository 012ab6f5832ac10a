// Scene objects, components and their lifecycle hooks.
//
// Hook timing (the contract everything above relies on):
// - OnCreate: once per component, when its object is first active in the hierarchy (at scene
//   start, at first activation, or at once when added to an active object).
// - OnEnable / OnDisable: each time the component becomes / stops being enabled and active in the
//   hierarchy; SetActive runs them synchronously, inside the call, for the whole subtree.
//   OnDisable also runs before destruction.
// - OnFirstFrame: once, at the start of the update phase of the first frame after the component
//   was first enabled; OnUpdate: every frame while enabled and active, after all OnFirstFrame.
// - OnDestroy: when destroyed, only for created components. Destroy is immediate.
// Exceptions thrown by hooks are caught at the hook boundary and logged at error level as
// "<hook> of <object> (<type>): <what>".
//
// Until the scene starts (Engine::StartScene, or the first frame) no hook runs: the scene is built
// and injected first, then Start runs creation and enable hooks in scene order. After that every
// change runs its hooks at once.
//
// Hooks may change the tree (activate, destroy, create objects) while the engine walks it. Walks
// go over snapshots and skip entries destroyed meanwhile; destroyed objects stay allocated until
// the end of the frame so pointers held by a walk stay valid, while hooks and Refs see the
// destruction at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ref.h"
#include "engine/routine.h"

namespace engine {

class Engine;
class Job;
class Scene;
class SceneObject;
class LayoutRect;
struct OwnedRoutine;  // a routine a component runs; defined in scene.cpp

// Handle to a routine a component started for itself; lets the owner stop it early.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    void Stop();

private:
    friend class Component;
    friend class Scene;
    std::weak_ptr<OwnedRoutine> routine_;
};

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *object_; }
    Scene& GetScene() const;
    Engine& GetEngine() const;
    LayoutRect* Rect() const;  // the object's layout rectangle, if it has one

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    // OnCreate has run (or the component is destroyed).
    bool IsCreated() const { return stage_ != Stage::New; }

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Runs the routine's first step inside this call; the rest advances with the frame loop.
    // Stopped when this component's object is deactivated or the component is destroyed.
    RoutineHandle StartRoutine(Routine routine);

    // Made on first use: most components are never watched by a Ref. Empty once destroyed.
    const LifeToken& Token() const;
    // "<object name> (<type>)", the text form used in log lines.
    std::string ToString() const;

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    // The base runs only for a type without an OnUpdate of its own; the per-frame walk then leaves
    // the component out, so only components that update cost a frame anything. Overrides do not
    // call it.
    virtual void OnUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;
    friend class Job;
    // Starts a routine owned by this component: its first step now, or in the next frame.
    RoutineHandle Launch(Routine routine, bool stepNow, std::function<void()> onEnd);

    SceneObject* object_ = nullptr;
    std::uint32_t typeSlot_ = 0;  // its type's number for the look-ups' cast cache; 0 none
    mutable LifeToken token_;
    std::vector<std::shared_ptr<OwnedRoutine>> routines_;
    std::size_t orderIndex_ = 0;   // place in the scene's update order
    bool enabled_ = true;          // what the owner asked for; the stage says which hooks have run
    bool inheritsUpdate_ = false;  // its OnUpdate turned out to be the base's

    // Where the component is in its hooks. Only these moves happen:
    //   New -> Created (OnCreate) -> Waiting (OnEnable; its first frame is ahead) -> Running
    //   (OnFirstFrame; updates) <-> Resting (OnDisable after its first frame); Waiting -> Created
    //   when disabled before its first frame; any stage -> Dying (disable and destroy hooks
    //   running) -> Destroyed.
    enum class Stage : unsigned char { New, Created, Waiting, Running, Resting, Dying, Destroyed };
    Stage stage_ = Stage::New;
    bool EnabledNow() const { return stage_ == Stage::Waiting || stage_ == Stage::Running; }
    bool Gone() const { return stage_ == Stage::Dying || stage_ == Stage::Destroyed; }
};

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Scene& GetScene() const { return *scene_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    SceneObject* Parent() const { return parent_; }
    // Keeps the object's place among the new parent's children at the end.
    void SetParent(SceneObject* parent);
    const std::vector<SceneObject*>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);

    // Adds a component; its hooks run at once when the object is active in the hierarchy.
    template <class T, class... Args> T& AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // This object first, then its subtree depth-first in child order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Nearest descendant (breadth-first) with the given name; "a/b/c" walks segment by segment.
    SceneObject* Find(std::string_view path) const;

    // Survives scene changes. The app has one scene, so this is a recorded mark only.
    void KeepAcrossScenes() { keepAcrossScenes_ = true; }
    bool IsKeptAcrossScenes() const { return keepAcrossScenes_; }

    // Made on first use: most objects are never watched by a Ref. Empty once destroyed.
    const LifeToken& Token() const;

private:
    friend class Scene;
    SceneObject(Scene& scene, std::string name);
    Component& Attach(std::unique_ptr<Component> component, std::uint32_t typeSlot);
    // The look-ups' cast: a sweep casts every component of a scene, and the runtime's cast walks
    // each type's bases comparing type names. How a component of a given type casts to T is the
    // same for every component of that type, so it is asked once per type and thread.
    template <class T> static T* As(Component* c);
    template <class T> static std::uint32_t TypeSlot();
    static std::uint32_t NewTypeSlot();

    Scene* scene_;
    std::string name_;
    mutable LifeToken token_;
    bool activeSelf_ = true;
    bool keepAcrossScenes_ = false;

    // Where the object is in its life. Only these moves happen, forward:
    //   Alive -> Dying (Scene::Destroy marks the whole subtree: inactive in the hierarchy, refuses
    //   new children, parents and activation while its disable and destroy hooks run) -> Destroyed
    //   (its components' destroy hooks have run, handles read as empty; freed at the frame's end).
    enum class Life : unsigned char { Alive, Dying, Destroyed };
    Life life_ = Life::Alive;
    bool Alive() const { return life_ == Life::Alive; }
    void MoveTo(Life next);

    std::size_t slot_ = 0;  // index in the scene's object list
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Owns every scene object. Objects are destroyed children first, so a component's destroy hook
// can still reach its parent.
// Threads: the main thread only, for every call on a scene, its objects and their components;
// nothing here locks. Work finished elsewhere reaches them through Engine's CrossThreadQueue.
class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();

    Engine& GetEngine() const { return *engine_; }

    // A new object, active, at the end of parent's children (or as a root).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Immediate: disable hooks, then destroy hooks, children first; handles read as empty after.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);

    const std::vector<SceneObject*>& Roots() const { return roots_; }
    // Finds a path from the roots ("Canvas/MainMenu/toModsButton"; each segment the nearest match).
    SceneObject* Find(std::string_view path) const;
    template <class T> T* FindComponent(bool includeInactive = true) const;
    template <class T> std::vector<T*> FindComponents(bool includeInactive = true) const;

    // Runs creation and enable hooks of every active object, in scene order; once.
    void Start();

    // Frame-loop entry points (called by Engine).
    void RunFirstFrameAndUpdateHooks();
    // Steps the routines waiting on seconds or the next frame, then (after rendering) those
    // waiting for the end of the frame.
    void AdvanceWaitingRoutines();
    void AdvanceEndOfFrameRoutines();
    // End of frame: frees what was destroyed during it.
    void CollectGarbage();
    // Routines alive in the scene (owned by components), for tests and diagnostics.
    std::size_t RoutineCount() const;

    // Runs fn and logs an exception thrown by it at error level, with where as context.
    void Guard(std::string_view where, const std::function<void()>& fn);

private:
    friend class SceneObject;
    friend class Component;
    friend class RoutineHandle;
    Engine* engine_;
    std::vector<SceneObject*> roots_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

#include "engine/scene_inl.h"
