#include "engine/scene.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <typeinfo>

#include "engine/check.h"
#include "engine/engine.h"
#include "engine/widgets.h"

namespace engine {

// A routine owned by a component (its own, or the dispatcher's for jobs and queued routines).
struct OwnedRoutine {
    Routine routine;
    Component* owner = nullptr;  // cleared when finished
    std::function<void()> onEnd;
    std::size_t slot = 0;       // index in owner->routines_
    long long queuedFrame = 0;  // NextFrame: resumes in a later frame than this
    bool running = false;       // inside Step: its frame must not be destroyed now
    bool stopped = false;
    bool finished = false;
    bool inTimerHeap = false;
};

namespace {

std::string Demangle(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// Pre-order (parent first): the order enable and disable hooks run in.
void PreOrder(SceneObject* root, std::vector<SceneObject*>& out) {
    out.push_back(root);
    for (auto* child : root->Children()) PreOrder(child, out);
}

// Post-order (children first): destroy hooks can still reach the parent.
void PostOrder(SceneObject* root, std::vector<SceneObject*>& out) {
    for (auto* child : root->Children()) PostOrder(child, out);
    out.push_back(root);
}

constexpr double kTimeEpsilon = 1e-6;

}  // namespace

struct Scene::Impl {
    explicit Impl(Scene& s) : scene(s) {}

    Scene& scene;
    bool started = false;

    // Destroyed this frame; freed by CollectGarbage when no walk can hold their pointers.
    std::vector<std::unique_ptr<SceneObject>> deadObjects;
    std::vector<std::unique_ptr<Component>> deadComponents;

    // Every component in scene order (depth-first, child order), rebuilt after structural
    // changes. The per-frame walk reads it by index and never while it is rebuilt.
    std::vector<Component*> order;
    // What the per-frame walk visits: the running components of the order whose OnUpdate is not
    // known to be the base's (most of a scene rests on hidden pages or has no per-frame hook).
    // Filtered again from the order when a component starts or stops running; the walk drops a
    // component once its base hook has run. A component that starts running during the walk
    // (`rejoined`) sends the rest of that walk over the whole order, as it always went.
    std::vector<Component*> updaters;
    bool updatersDirty = true;
    bool rejoined = false;
    bool orderDirty = true;
    std::vector<Component*> firstFramePending;

    // Seconds waits: a min-heap by wake time, so long waits cost nothing per frame. Stopped
    // routines stay in it until they surface (or a compaction), counted in staleTimers.
    struct Timer {
        double wake;
        std::uint64_t seq;
        std::shared_ptr<OwnedRoutine> routine;
    };
    static bool Later(const Timer& a, const Timer& b) {
        return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
    }
    std::vector<Timer> timers;
    std::size_t staleTimers = 0;
    std::uint64_t timerSeq = 0;
    std::vector<std::shared_ptr<OwnedRoutine>> nextFrame;
    std::vector<std::shared_ptr<OwnedRoutine>> endOfFrame;
    std::size_t routineCount = 0;

    Log& GetLog() const { return scene.GetEngine().GetLog(); }
    double Now() const { return scene.GetEngine().GetTime().time; }
    long long FrameNumber() const { return scene.GetEngine().GetTime().frameCount; }

    void LogException(std::string_view where, std::exception_ptr e) const {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        GetLog().Error(std::string(where) + ": " + what);
    }

    void Update(Component& c) {
        if (c.stage_ != Component::Stage::Running) return;
        try {
            c.OnUpdate();
        } catch (...) {
            LogException("OnUpdate of " + c.ToString(), std::current_exception());
        }
    }

    template <class Hook> void Call(Component& c, const char* name, Hook hook) {
        try {
            (c.*hook)();
        } catch (...) {
            LogException(std::string(name) + " of " + c.ToString(), std::current_exception());
        }
    }

    void RebuildOrder() {
        order.clear();
        std::vector<SceneObject*> objects;
        for (auto* root : scene.roots_) PreOrder(root, objects);
        for (auto* o : objects)
            for (auto& c : o->components_) {
                c->orderIndex_ = order.size();
                order.push_back(c.get());
            }
        orderDirty = false;
        updatersDirty = true;
    }

    static bool Updates(const Component* c) {
        return c->stage_ == Component::Stage::Running && !c->inheritsUpdate_;
    }

    void FilterUpdaters() {
        updaters.clear();
        for (auto* c : order)
            if (Updates(c)) updaters.push_back(c);
        updatersDirty = false;
    }

    // ---- lifecycle ------------------------------------------------------------------------

    void EnableNow(Component& c) {
        if (c.stage_ == Component::Stage::Resting) {
            c.stage_ = Component::Stage::Running;
            updatersDirty = rejoined = true;
        } else {
            c.stage_ = Component::Stage::Waiting;
            firstFramePending.push_back(&c);
        }
        Call(c, "OnEnable", &Component::OnEnable);
    }

    void DisableNow(Component& c) {
        // Disabled before its first frame: the first frame after it is enabled again counts.
        using Stage = Component::Stage;
        if (c.stage_ == Stage::Running) updatersDirty = true;
        c.stage_ = c.stage_ == Stage::Running ? Stage::Resting : Stage::Created;
        Call(c, "OnDisable", &Component::OnDisable);
    }

    // Brings one component's hooks in line with its object's state. Idempotent, so a hook that
    // changes the tree in the middle of a walk leaves nothing half done: the walk goes on and
    // re-checks every entry against the current state.
    void Reconcile(Component& c) {
        if (c.Gone()) return;
        SceneObject& o = *c.object_;
        if (!started) {
            // No hook runs yet; only a routine started early must not outlive an inactive object.
            if (!c.routines_.empty() && !o.ActiveInHierarchy()) StopRoutines(c);
            return;
        }
        bool active = o.ActiveInHierarchy();
        if (!active && !c.routines_.empty()) StopRoutines(c);
        if (active && c.stage_ == Component::Stage::New) {
            c.stage_ = Component::Stage::Created;
            Call(c, "OnCreate", &Component::OnCreate);
            if (c.Gone()) return;
            active = o.ActiveInHierarchy();
        }
        const bool want = active && c.enabled_;
        if (want && !c.EnabledNow())
            EnableNow(c);
        else if (!want && c.EnabledNow())
            DisableNow(c);
    }

    void ReconcileSubtree(SceneObject& root) {
        std::vector<SceneObject*> objects;
        PreOrder(&root, objects);
        std::vector<Component*> components;
        for (auto* o : objects) {
            if (o->life_ == SceneObject::Life::Destroyed) continue;
            components.clear();
            for (auto& c : o->components_) components.push_back(c.get());
            for (auto* c : components) Reconcile(*c);
        }
    }

    // ---- routines -------------------------------------------------------------------------

    void Step(std::shared_ptr<OwnedRoutine> r) {
        if (r->stopped) return;
        r->running = true;
        bool more = false;
        try {
            more = r->routine.Step();
        } catch (...) {
            LogException("routine of " + (r->owner ? r->owner->ToString() : std::string("?")),
                         std::current_exception());
        }
        r->running = false;
        if (r->stopped || !more) {
            Finish(r);
            return;
        }
        Schedule(r);
    }

    void Schedule(const std::shared_ptr<OwnedRoutine>& r) {
        switch (r->routine.CurrentWait()) {
            case WaitKind::Seconds: {
                const float s = r->routine.CurrentWaitSeconds();
                if (s > 2 * kTimeEpsilon) {
                    timers.push_back({Now() + s, timerSeq++, r});
                    std::push_heap(timers.begin(), timers.end(), Later);
                    r->inTimerHeap = true;
                    return;
                }
                [[fallthrough]];  // no time to wait: the next frame
            }
            case WaitKind::None:
            case WaitKind::NextFrame:
                r->queuedFrame = FrameNumber();
                nextFrame.push_back(r);
                return;
            case WaitKind::EndOfFrame: endOfFrame.push_back(r); return;
        }
    }

    // Ends a routine: its frame is destroyed (releasing its locals) unless it is the one
    // running, in which case Step finishes it once the step returns.
    void Finish(std::shared_ptr<OwnedRoutine> r) {
        r->stopped = true;
        if (r->running || r->finished) return;
        r->finished = true;
        if (r->inTimerHeap) ++staleTimers;
        if (Component* owner = r->owner) {
            auto& list = owner->routines_;
            if (r->slot < list.size() && list[r->slot] == r) {
                list[r->slot] = std::move(list.back());
                list[r->slot]->slot = r->slot;
                list.pop_back();
            }
            r->owner = nullptr;
        }
        --routineCount;
        // Detached first, destroyed second: the frame's locals may stop routines or destroy
        // objects as they go, and must find this one already finished and off its owner's list.
        Routine dead = std::move(r->routine);
        auto onEnd = std::move(r->onEnd);
        dead = Routine{};
        if (onEnd) onEnd();
    }

    void StopRoutines(Component& c) {
        if (c.routines_.empty()) return;
        auto list = std::move(c.routines_);
        c.routines_.clear();
        for (auto& r : list) {
            r->owner = nullptr;
            Finish(r);
        }
    }

    void CompactTimers() {
        if (staleTimers < 1024 || staleTimers < timers.size() / 2) return;
        std::erase_if(timers, [](const Timer& t) { return t.routine->stopped; });
        for (auto& t : timers) t.routine->inTimerHeap = true;
        std::make_heap(timers.begin(), timers.end(), Later);
        staleTimers = 0;
    }

    void AdvanceWaits() {
        // Swap-then-walk: routines that wait again while this runs are queued for a later frame.
        const long long frame = FrameNumber();
        auto due = std::move(nextFrame);
        nextFrame.clear();
        for (auto& r : due) {
            if (r->stopped) continue;
            if (r->queuedFrame >= frame)
                nextFrame.push_back(r);  // queued during this frame
            else
                Step(r);
        }
        // A routine resumed here can only wait again with a wake time beyond now.
        const double now = Now() + kTimeEpsilon;
        while (!timers.empty() && timers.front().wake <= now) {
            std::pop_heap(timers.begin(), timers.end(), Later);
            auto r = std::move(timers.back().routine);
            timers.pop_back();
            r->inTimerHeap = false;
            if (r->stopped) {
                if (staleTimers) --staleTimers;
                continue;
            }
            Step(std::move(r));
        }
        CompactTimers();
    }

    void AdvanceEndOfFrame() {
        auto due = std::move(endOfFrame);
        endOfFrame.clear();
        for (auto& r : due)
            if (!r->stopped) Step(r);
    }

    // ---- destruction ----------------------------------------------------------------------

    void DestroyComponent(Component& c) {
        if (c.Gone()) return;
        const bool created = c.stage_ != Component::Stage::New;
        const bool enabled = c.EnabledNow();
        c.stage_ = Component::Stage::Dying;
        if (enabled) Call(c, "OnDisable", &Component::OnDisable);
        StopRoutines(c);
        if (created) Call(c, "OnDestroy", &Component::OnDestroy);
        StopRoutines(c);  // started by a destroy hook
        c.stage_ = Component::Stage::Destroyed;
        c.token_.reset();
    }
};

// ---- RoutineHandle -----------------------------------------------------------------------------

bool RoutineHandle::IsRunning() const {
    auto r = routine_.lock();
    return r && !r->stopped;
}

void RoutineHandle::Stop() {
    auto r = routine_.lock();
    if (!r || r->stopped) return;
    if (r->owner)
        r->owner->GetScene().impl_->Finish(r);
    else
        r->stopped = true;
}

// ---- Component ---------------------------------------------------------------------------------

Component::Component() = default;

const LifeToken& Component::Token() const {
    if (!token_ && stage_ != Stage::Destroyed) token_ = std::make_shared<const int>(0);
    return token_;
}

Component::~Component() = default;

void Component::OnUpdate() { inheritsUpdate_ = true; }

Scene& Component::GetScene() const { return object_->GetScene(); }

Engine& Component::GetEngine() const { return GetScene().GetEngine(); }

LayoutRect* Component::Rect() const {
    return object_ ? object_->GetComponent<LayoutRect>() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_ && stage_ != Stage::Destroyed) object_->GetScene().impl_->Reconcile(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && stage_ != Stage::Destroyed && object_ && object_->ActiveInHierarchy();
}

std::string Component::ToString() const {
    return (object_ ? object_->Name() : std::string("?")) + " (" + Demangle(typeid(*this)) + ")";
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine) return {};
    if (Gone() || !object_ || !object_->ActiveInHierarchy()) {
        // The routine (and what it captured) is released here, unrun.
        LogWarning(ToString() + ": routine not started, the object is inactive");
        return {};
    }
    return Launch(std::move(routine), true, {});
}

RoutineHandle Component::Launch(Routine routine, bool stepNow, std::function<void()> onEnd) {
    auto r = std::make_shared<OwnedRoutine>();
    r->routine = std::move(routine);
    r->owner = this;
    r->onEnd = std::move(onEnd);
    r->slot = routines_.size();
    routines_.push_back(r);
    auto& impl = *GetScene().impl_;
    ++impl.routineCount;
    RoutineHandle handle;
    handle.routine_ = r;
    if (stepNow) {
        impl.Step(std::move(r));
    } else {
        r->queuedFrame = impl.FrameNumber();
        impl.nextFrame.push_back(std::move(r));
    }
    return handle;
}

// ---- SceneObject -------------------------------------------------------------------------------

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

const LifeToken& SceneObject::Token() const {
    if (!token_ && life_ != Life::Destroyed) token_ = std::make_shared<const int>(0);
    return token_;
}

SceneObject::~SceneObject() = default;

void SceneObject::MoveTo(Life next) {
    // A nested Destroy (a hook destroying an ancestor) marks some objects again: a stay is fine.
    if (next < life_) {
        Check(false, "SceneObject " + name_ + ": its life only goes forward");
        return;
    }
    life_ = next;
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_ || !o->Alive()) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || !Alive()) return;
    const bool was = ActiveInHierarchy();
    activeSelf_ = active;
    if (was != ActiveInHierarchy()) scene_->impl_->ReconcileSubtree(*this);
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_ || !Alive()) return;
    if (parent) {
        bool cycle = false;
        for (auto* p = parent; p; p = p->parent_) cycle |= p == this;
        // The message is built only when it is needed: this runs for every object the scene makes.
        if (cycle) {
            Check(false, "SetParent: " + parent->Name() + " cannot be the parent of " + name_ +
                             " (it is inside it)");
            return;
        }
        if (parent->scene_ != scene_ || !parent->Alive()) {
            LogError("SetParent: " + parent->Name() + " cannot be the parent of " + name_ +
                     " (it is being destroyed or elsewhere)");
            return;
        }
    }
    const bool was = ActiveInHierarchy();
    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    std::erase(from, this);
    parent_ = parent;
    (parent ? parent->children_ : scene_->roots_).push_back(this);
    scene_->impl_->orderDirty = true;
    if (was != ActiveInHierarchy()) scene_->impl_->ReconcileSubtree(*this);
}

int SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    const int from = SiblingIndex();
    if (from < 0) return;
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, this);
    scene_->impl_->orderDirty = true;
}

namespace {

// Nearest descendant of the given starting objects (breadth-first), inactive ones included.
SceneObject* Nearest(std::deque<SceneObject*> queue, std::string_view name) {
    while (!queue.empty()) {
        SceneObject* o = queue.front();
        queue.pop_front();
        if (o->Name() == name) return o;
        for (auto* c : o->Children()) queue.push_back(c);
    }
    return nullptr;
}

// Walks the rest of a path, segment by segment, each below the previous match.
SceneObject* FindPath(SceneObject* from, std::string_view path) {
    while (from && !path.empty()) {
        const auto slash = path.find('/');
        const auto segment = path.substr(0, slash);
        if (segment.empty()) return nullptr;
        std::deque<SceneObject*> queue(from->Children().begin(), from->Children().end());
        from = Nearest(std::move(queue), segment);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return from;
}

}  // namespace

SceneObject* SceneObject::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    return FindPath(const_cast<SceneObject*>(this), path);
}

std::uint32_t SceneObject::NewTypeSlot() {
    static std::atomic<std::uint32_t> next{1};
    return next++;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, std::uint32_t typeSlot) {
    Component& c = *component;
    c.object_ = this;
    c.typeSlot_ = typeSlot;
    // Most objects carry a few components: one allocation instead of growing 1, 2, 4.
    if (components_.empty()) components_.reserve(4);
    components_.push_back(std::move(component));
    scene_->impl_->orderDirty = true;
    if (Alive()) scene_->impl_->Reconcile(c);
    return c;
}

// ---- Scene -------------------------------------------------------------------------------------

Scene::Scene(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>(*this)) {}

Scene::~Scene() {
    // Teardown runs the hooks as a destroy would, last root first, while every object, routine
    // and list still exists: a hook may reach its parent, stop a routine or look up another
    // object. Only then are the routine queues dropped (their frames release what they captured,
    // which may be Refs to components), and the dead objects freed last, since the queues and the
    // order list still point at them until cleared.
    while (!roots_.empty()) Destroy(*roots_.back());
    impl_->nextFrame.clear();
    impl_->endOfFrame.clear();
    impl_->timers.clear();
    impl_->firstFramePending.clear();
    impl_->order.clear();
    impl_->updaters.clear();
    impl_->deadComponents.clear();
    impl_->deadObjects.clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    // The message is built only when it is needed: this runs for every object the scene makes.
    if (parent && (!parent->Alive() || parent->scene_ != this)) {
        Check(false, "CreateObject: parent " + parent->Name() + " of " + name +
                         " is being destroyed or in another scene; created as a root object");
        parent = nullptr;
    }
    auto object = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* o = object.get();
    o->slot_ = objects_.size();
    objects_.push_back(std::move(object));
    o->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(o);
    impl_->orderDirty = true;
    return *o;
}

void Scene::Destroy(SceneObject& object) {
    if (!object.Alive()) return;
    std::vector<SceneObject*> objects;
    PreOrder(&object, objects);
    // Disable first, parent first, as a deactivation would; marking the subtree dying makes it
    // inactive and refuse new children, so hooks cannot resurrect it.
    std::vector<Component*> components;
    for (auto* o : objects) o->MoveTo(SceneObject::Life::Dying);
    for (auto* o : objects) {
        components.clear();
        for (auto& c : o->components_) components.push_back(c.get());
        for (auto* c : components)
            if (!c->Gone()) {
                if (c->EnabledNow()) impl_->DisableNow(*c);
                impl_->StopRoutines(*c);
            }
    }
    // Then destroy hooks children first, so each can still reach its parent.
    objects.clear();
    PostOrder(&object, objects);
    for (auto* o : objects) {
        components.clear();
        for (auto& c : o->components_) components.push_back(c.get());
        for (auto* c : components) impl_->DestroyComponent(*c);
        o->MoveTo(SceneObject::Life::Destroyed);
        o->token_.reset();
    }
    auto& siblings = object.parent_ ? object.parent_->children_ : roots_;
    std::erase(siblings, &object);
    for (auto* o : objects) {
        auto& slot = objects_[o->slot_];
        impl_->deadObjects.push_back(std::move(slot));
        // Swap-remove; when the dead object was last, its slot is simply dropped.
        if (o->slot_ + 1 != objects_.size()) {
            slot = std::move(objects_.back());
            slot->slot_ = o->slot_;
        }
        objects_.pop_back();
    }
    impl_->orderDirty = true;
}

void Scene::Destroy(Component& component) {
    if (component.Gone()) return;
    impl_->DestroyComponent(component);
    auto& list = component.object_->components_;
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; });
    if (it != list.end()) {
        impl_->deadComponents.push_back(std::move(*it));
        list.erase(it);
    }
    impl_->orderDirty = true;
}

SceneObject* Scene::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const auto slash = path.find('/');
    const auto first = path.substr(0, slash);
    if (first.empty()) return nullptr;
    SceneObject* root = Nearest(std::deque<SceneObject*>(roots_.begin(), roots_.end()), first);
    if (slash == std::string_view::npos) return root;
    return FindPath(root, path.substr(slash + 1));
}

void Scene::Start() {
    if (impl_->started) return;
    impl_->started = true;
    // Snapshot: objects created by these hooks run their own hooks when their components attach.
    const std::vector<SceneObject*> roots = roots_;
    for (auto* root : roots)
        if (root->ActiveInHierarchy()) impl_->ReconcileSubtree(*root);
}

void Scene::RunFirstFrameAndUpdateHooks() {
    Start();
    auto& impl = *impl_;
    if (!impl.firstFramePending.empty()) {
        if (impl.orderDirty) impl.RebuildOrder();
        // Components enabled while these run wait for the next frame's update phase.
        auto pending = std::move(impl.firstFramePending);
        impl.firstFramePending.clear();
        std::vector<std::pair<std::size_t, Component*>> ranked;
        ranked.reserve(pending.size());
        for (auto* c : pending) {
            if (c->stage_ != Component::Stage::Waiting) continue;
            ranked.emplace_back(c->orderIndex_, c);
        }
        // Usually enabled in scene order already (the scene's start walks it).
        if (!std::is_sorted(ranked.begin(), ranked.end())) std::sort(ranked.begin(), ranked.end());
        for (auto& [rank, c] : ranked) {
            if (c->stage_ != Component::Stage::Waiting) continue;  // moved on since
            c->stage_ = Component::Stage::Running;
            impl.updatersDirty = true;
            impl.Call(*c, "OnFirstFrame", &Component::OnFirstFrame);
        }
    }
    if (impl.orderDirty) impl.RebuildOrder();
    if (impl.updatersDirty) impl.FilterUpdaters();
    // By index over lists nothing rebuilds during the walk: components added meanwhile are not in
    // them (their first frame is still ahead), destroyed ones are skipped but stay allocated.
    impl.rejoined = false;
    const std::size_t count = impl.updaters.size();
    Component** updaters = impl.updaters.data();
    std::size_t kept = 0, next = 0;  // next: the order index after the last one visited
    for (std::size_t i = 0; i < count && !impl.rejoined; ++i) {
        Component* c = updaters[i];
        impl.Update(*c);
        next = c->orderIndex_ + 1;
        if (!c->inheritsUpdate_) updaters[kept++] = c;
    }
    if (!impl.rejoined) {
        impl.updaters.resize(kept);
        return;
    }
    // The list is filtered again next frame; what is left of this walk goes over the whole order.
    const std::size_t total = impl.order.size();
    Component* const* order = impl.order.data();
    for (std::size_t i = next; i < total; ++i)
        if (Impl::Updates(order[i])) impl.Update(*order[i]);
}

void Scene::AdvanceWaitingRoutines() { impl_->AdvanceWaits(); }

void Scene::AdvanceEndOfFrameRoutines() { impl_->AdvanceEndOfFrame(); }

void Scene::CollectGarbage() {
    auto& impl = *impl_;
    if (impl.deadObjects.empty() && impl.deadComponents.empty()) return;
    std::erase_if(impl.firstFramePending,
                  [](Component* c) { return c->stage_ == Component::Stage::Destroyed; });
    impl.order.clear();
    impl.updaters.clear();
    impl.orderDirty = impl.updatersDirty = true;
    auto objects = std::move(impl.deadObjects);
    auto components = std::move(impl.deadComponents);
    impl.deadObjects.clear();
    impl.deadComponents.clear();
}

std::size_t Scene::RoutineCount() const { return impl_->routineCount; }

void Scene::Guard(std::string_view where, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        impl_->LogException(where, std::current_exception());
    }
}

}  // namespace engine
