#include "engine/scheduler.h"

#include "engine/engine.h"

namespace engine {

struct Job::State {
    Routine pending;  // until started
    RoutineHandle handle;
    bool started = false;
    bool running = false;
};

Job Job::Make(Routine routine) {
    Job job;
    job.state_ = std::make_shared<State>();
    job.state_->pending = std::move(routine);
    return job;
}

Job& Job::Start() {
    // A job runs once: starting it again, or after a kill, does nothing.
    if (!state_ || state_->started) return *this;
    state_->started = true;
    state_->running = true;
    std::weak_ptr<State> weak = state_;
    state_->handle =
        MainThreadDispatcher::Instance().Launch(std::move(state_->pending), false, [weak] {
            if (auto s = weak.lock()) s->running = false;
        });
    return *this;
}

void Job::Kill() {
    if (!state_) return;
    state_->running = false;
    state_->started = true;
    state_->pending = Routine{};
    state_->handle.Stop();
}

bool Job::IsRunning() const { return state_ && state_->running; }

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    // Cached per scene; the Ref empties when the dispatcher goes with its scene.
    static Ref<MainThreadDispatcher> cached;
    Scene& scene = Engine::Current().GetScene();
    if (auto* d = cached.Get(); d && &d->GetScene() == &scene) return *d;
    auto* d = scene.FindComponent<MainThreadDispatcher>(true);
    if (!d) {
        SceneObject& object = scene.CreateObject("MainThreadDispatcher");
        object.KeepAcrossScenes();
        d = &object.AddComponent<MainThreadDispatcher>();
    }
    cached = d;
    return *d;
}

void MainThreadDispatcher::Enqueue(Routine routine) { queue_.push_back(std::move(routine)); }

void MainThreadDispatcher::OnUpdate() {
    // Take the list first: a routine queued while these start stays queued for the next frame
    // (the list is emptied before, not after, so it is neither run now nor dropped).
    auto batch = std::move(queue_);
    queue_.clear();
    for (auto& routine : batch) StartRoutine(std::move(routine));
}

}  // namespace engine
