// The engine: owns the scene, the clock, input, the screen and the device services, and runs the
// frame loop. One engine is current at a time (Engine::Current()); the system reaches services
// through it.
//
// Each frame, in this order:
//   1. advance the clock (real, or fixed step when simulated, once the background work the app
//      waits for has ended: engine/background_work.h)
//   2. collect finished web transfers (WebRequest::PollAll), drain the cross-thread queue, then
//      deliver input
//   3. first-frame hooks, then per-frame hooks, in scene order
//   4. routines and jobs whose wait is over resume; Phase::AfterRoutines hooks (ad SDK executor)
//   5. Phase::Tweens hooks
//   6. Phase::Render hooks
//   7. routines waiting for the end of the frame resume
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cross_thread_queue.h"
#include "engine/event.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/preferences.h"
#include "engine/scene.h"
#include "engine/screen.h"

namespace engine {

struct Time {
    float deltaTime = 0;  // seconds since the previous frame
    double time = 0;      // seconds since start
    long long frameCount = 0;
};

enum class Phase { AfterRoutines, Tweens, Render };

// Observable events for transcripts and tests: ("sound", "click"), ("open-url", address), ...
struct Observation {
    std::string kind;
    std::string detail;
    double time;
};

struct EngineOptions {
    bool simulated = true;
    float fixedStep = 1.0f / 60.0f;
    Paths paths;
    ScreenInfo screen;
    // Local wall-clock time at start; simulated mode advances it with simulated time.
    std::chrono::system_clock::time_point wallClockStart = std::chrono::system_clock::now();
    // The real clock's source; empty means std::chrono::steady_clock::now (tests inject one).
    std::function<std::chrono::steady_clock::time_point()> monotonicClock;
    bool consoleLog = false;
    bool fileLog = false;  // "log.txt" in the persistent data folder
};

class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();  // destroys the scene, then starts the class-wide state afresh (fresh_start.h)
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();  // aborts with a message when no engine exists
    static Engine* CurrentOrNull();

    Scene& GetScene() { return *scene_; }
    const Time& GetTime() const { return time_; }
    Input& GetInput() { return input_; }
    ScreenInfo& Screen() { return options_.screen; }
    PreferenceStore& Prefs() { return *prefs_; }  // "prefs.json" in the persistent data folder
    const EngineOptions& Options() const { return options_; }
    Log& GetLog() { return log_; }
    const Paths& GetPaths() const { return options_.paths; }
    CrossThreadQueue& MainThreadQueue() { return queue_; }
    bool IsSimulated() const { return options_.simulated; }

    // Local date and time; follows simulated time when simulated.
    std::chrono::system_clock::time_point WallClockNow() const;

    // Opens an address with the system; the frontend decides how. Recorded as "open-url".
    void OpenUrl(const std::string& url);
    std::function<void(const std::string&)> urlOpener;
    // The frontend's word that an address could not be opened (no handler, or the handler
    // failed), on the main thread. Recorded as "open-url-failed", then onUrlFailed runs.
    void UrlFailed(const std::string& url, const std::string& why);
    Event<const std::string&> onUrlFailed;

    void Observe(std::string kind, std::string detail);
    void AddObserver(std::function<void(const Observation&)> observer);

    int AddPhaseHook(Phase phase, std::function<void()> hook);
    void RemovePhaseHook(int id);

    // Runs the scene's pending creation hooks (scene start) without advancing time.
    void StartScene();
    void Frame();  // one frame; real delta when not simulated
    void RunFrames(int count);
    void RunFor(double seconds);  // simulated: frames until time advanced by seconds
    // Simulated: waits until the background work the app waits for has ended (what a frame does
    // before its clock step), so that the lines that work writes come before anything after it.
    // Returns at once on the real clock.
    void AwaitBackgroundWork();

    // A one-time step at the next engine's end, for work bound to that engine (a worker it
    // started, a frontend's hold on it); register again when such work starts again. Class-wide
    // state says how it starts afresh with an engine::FreshStart instead (fresh_start.h).
    static void OnReset(std::function<void()> reset);

private:
    EngineOptions options_;
    Time time_;
    Input input_;
    Log log_;
    std::unique_ptr<PreferenceStore> prefs_;
    CrossThreadQueue queue_;
    std::unique_ptr<Scene> scene_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
