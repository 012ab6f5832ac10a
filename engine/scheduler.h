// Scheduler jobs and the main-thread dispatcher.
#pragma once

#include <memory>
#include <vector>

#include "engine/routine.h"
#include "engine/scene.h"

namespace engine {

// A routine run by the scheduler on the dispatcher's long-lived object, so hiding the screen that
// started it does not stop it. Copies share one job.
//   Job job = Job::Make(GoBackJob()).Start();   // nothing runs inside Start
//   job.Kill();                                 // never advances again
class Job {
public:
    Job() = default;
    static Job Make(Routine routine);  // nothing runs yet
    Job& Start();                      // running; first step in the next frame
    void Kill();                       // clears the running flag at once
    bool IsRunning() const;
    explicit operator bool() const { return static_cast<bool>(state_); }

    struct State;

private:
    std::shared_ptr<State> state_;
};

// One per scene, found in the scene or created on first use on an object named
// "MainThreadDispatcher". Enqueue appends and runs nothing; the per-frame hook starts every
// queued routine in order (first step right there), then empties the list. Main thread only.
class MainThreadDispatcher : public Component {
public:
    static MainThreadDispatcher& Instance();  // of Engine::Current()'s scene
    void Enqueue(Routine routine);
    std::size_t QueuedCount() const { return queue_.size(); }

protected:
    void OnUpdate() override;

private:
    std::vector<Routine> queue_;
};

}  // namespace engine
