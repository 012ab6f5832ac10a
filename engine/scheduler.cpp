#include "engine/scheduler.h"

#include "engine/engine.h"

namespace engine {
struct Job::State {};
Job Job::Make(Routine) { return {}; }
Job& Job::Start() { return *this; }
void Job::Kill() {}
bool Job::IsRunning() const { return false; }
MainThreadDispatcher& MainThreadDispatcher::Instance() {
    auto& scene = Engine::Current().GetScene();
    if (auto* d = scene.FindComponent<MainThreadDispatcher>()) return *d;
    return scene.CreateObject("MainThreadDispatcher").AddComponent<MainThreadDispatcher>();
}
void MainThreadDispatcher::Enqueue(Routine routine) { queue_.push_back(std::move(routine)); }
void MainThreadDispatcher::OnUpdate() {}
}  // namespace engine
