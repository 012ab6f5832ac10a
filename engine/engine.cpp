#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/background_work.h"
#include "engine/fresh_start.h"
#include "engine/web_request.h"

namespace engine {

namespace {

// Read from worker threads (DebugLog), written on the main thread when engines come and go.
std::atomic<Engine*> g_current{nullptr};

// A real frame longer than this (a stall, a debugger) counts as this long, so timers do not
// all fire at once afterwards.
constexpr float kMaxRealDelta = 0.25f;

}  // namespace

struct Engine::Impl {
    struct Hook {
        int id;
        Phase phase;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks;
    int nextHookId = 1;
    std::vector<std::function<void(const Observation&)>> observers;
    std::function<std::chrono::steady_clock::time_point()> clock;
    double step = 0;  // the simulated step in double precision
    std::chrono::steady_clock::time_point realStart;
    std::chrono::steady_clock::time_point lastFrame;
    std::atomic<double> logTime{0};  // the engine time as worker threads may read it
    Engine* previous = nullptr;
    bool inFrame = false;
    bool overGuard = false;  // the last wait for background work ran out; frames no longer wait
};

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    impl_->clock = options_.monotonicClock ? options_.monotonicClock
                                           : [] { return std::chrono::steady_clock::now(); };
    impl_->realStart = impl_->lastFrame = impl_->clock();
    // A step that cannot advance time would make every timed wait endless.
    const bool badStep = !(options_.fixedStep > 0) || !std::isfinite(options_.fixedStep);
    if (badStep) options_.fixedStep = 1.0f / 60.0f;
    // A step given as the float nearest 1/N (1.0f / 60) counts as exactly 1/N, so simulated times
    // read as the round numbers scripts and transcripts use (30 frames are 0.5 s, not 0.50000003).
    impl_->step = options_.fixedStep;
    {
        const double rate = std::round(1.0 / options_.fixedStep);
        if (rate >= 1 && std::abs(1.0 / rate - options_.fixedStep) <= 1e-6 * options_.fixedStep)
            impl_->step = 1.0 / rate;
    }
    log_.clock = [impl = impl_.get()] { return impl->logTime.load(std::memory_order_relaxed); };
    if (options_.consoleLog) log_.EnableConsole(true);
    if (options_.fileLog && !options_.paths.persistentDataFolder.empty())
        log_.EnableFile((options_.paths.persistentDataFolder / "log.txt").string());
    if (badStep) log_.Warning("engine: the fixed step is not a positive time; using 1/60 s");
    impl_->previous = g_current.exchange(this);
    // The store logs through DebugLog(), which now reaches this engine's log.
    prefs_ =
        options_.paths.persistentDataFolder.empty()
            ? std::make_unique<PreferenceStore>()
            : std::make_unique<PreferenceStore>(options_.paths.persistentDataFolder / "prefs.json");
    scene_ = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
    scene_.reset();
    FreshStart::EngineEnded(*this);
    Engine* self = this;
    g_current.compare_exchange_strong(self, impl_->previous);
    log_.clock = nullptr;  // it reads impl_, which goes first
}

Engine& Engine::Current() {
    Engine* e = g_current.load();
    if (!e) {
        std::fputs("engine: Engine::Current() called while no engine exists\n", stderr);
        std::abort();
    }
    return *e;
}

Engine* Engine::CurrentOrNull() { return g_current.load(); }

std::chrono::system_clock::time_point Engine::WallClockNow() const {
    const double elapsed =
        options_.simulated
            ? time_.time
            : std::chrono::duration<double>(impl_->clock() - impl_->realStart).count();
    return options_.wallClockStart +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(
               std::chrono::duration<double>(elapsed));
}

void Engine::OpenUrl(const std::string& url) {
    Observe("open-url", url);
    if (urlOpener) urlOpener(url);
}

void Engine::UrlFailed(const std::string& url, const std::string& why) {
    LogWarning("Address not opened (" + why + ") -> " + url);
    Observe("open-url-failed", url);
    onUrlFailed.Invoke(url);
}

void Engine::Observe(std::string kind, std::string detail) {
    const Observation o{std::move(kind), std::move(detail), time_.time};
    // By index: an observer may add observers.
    for (std::size_t i = 0; i < impl_->observers.size(); ++i) {
        auto observer = impl_->observers[i];
        // During teardown the scene is gone; components destroyed then may still report.
        if (!scene_) continue;
        scene_->Guard("observer", [&] { observer(o); });
    }
}

void Engine::AddObserver(std::function<void(const Observation&)> observer) {
    impl_->observers.push_back(std::move(observer));
}

int Engine::AddPhaseHook(Phase phase, std::function<void()> hook) {
    const int id = impl_->nextHookId++;
    impl_->hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void Engine::RemovePhaseHook(int id) {
    // Cleared in place, erased between frames: the phase walk may be running.
    for (auto& h : impl_->hooks)
        if (h.id == id) h.fn = nullptr;
    if (!impl_->inFrame) std::erase_if(impl_->hooks, [](const Impl::Hook& h) { return !h.fn; });
}

void Engine::StartScene() { scene_->Start(); }

namespace {
const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::AfterRoutines: return "after-routines hook";
        case Phase::Tweens: return "tweens hook";
        case Phase::Render: return "render hook";
    }
    return "phase hook";
}
}  // namespace

void Engine::Frame() {
    auto& impl = *impl_;
    impl.inFrame = true;
    StartScene();

    // 1. clock
    if (options_.simulated) {
        AwaitBackgroundWork();
        time_.deltaTime = options_.fixedStep;
        ++time_.frameCount;
        // From the frame count, so long runs do not drift.
        time_.time = static_cast<double>(time_.frameCount) * impl.step;
    } else {
        const auto now = impl.clock();
        time_.deltaTime =
            std::min(std::chrono::duration<float>(now - impl.lastFrame).count(), kMaxRealDelta);
        impl.lastFrame = now;
        ++time_.frameCount;
        time_.time += time_.deltaTime;
    }
    impl.logTime.store(time_.time, std::memory_order_relaxed);

    // 2. finished web transfers, actions from other threads, then input
    WebRequest::PollAll();
    queue_.Drain();
    input_.Deliver(*scene_);

    // 3.
    scene_->RunFirstFrameAndUpdateHooks();

    // 4.-6. By index over the count at the phase start: a hook added to the phase that is running
    // waits for the next frame.
    auto runPhase = [&](Phase phase) {
        const std::size_t count = impl.hooks.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (impl.hooks[i].phase != phase || !impl.hooks[i].fn) continue;
            auto fn = impl.hooks[i].fn;
            scene_->Guard(PhaseName(phase), fn);
        }
    };
    scene_->AdvanceWaitingRoutines();
    runPhase(Phase::AfterRoutines);
    runPhase(Phase::Tweens);
    runPhase(Phase::Render);

    // 7.
    scene_->AdvanceEndOfFrameRoutines();

    scene_->CollectGarbage();
    std::erase_if(impl.hooks, [](const Impl::Hook& h) { return !h.fn; });
    impl.inFrame = false;
}

// Simulated time stands still while work the app waits for runs on another thread: how long it
// takes in real time must not show in the run. A wait past the guard is logged and time goes on.
void Engine::AwaitBackgroundWork() {
    if (!options_.simulated) return;
    if (BackgroundWork::Running() <= 0) {
        impl_->overGuard = false;
        return;
    }
    if (impl_->overGuard) return;  // ran out once: frames go on until that work ends
    if (BackgroundWork::WaitUntilIdle(BackgroundWork::kGuard)) return;
    impl_->overGuard = true;
    log_.Warning(
        "engine: work on another thread has run for 30 s of real time; the simulated "
        "clock goes on without it");
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

void Engine::RunFor(double seconds) {
    const double end = time_.time + seconds;
    // A frame that lands within a hair of the end counts as reaching it.
    while (time_.time + 1e-7 < end) Frame();
}

void Engine::OnReset(std::function<void()> reset) { FreshStart::AddOneTimeStep(std::move(reset)); }

}  // namespace engine
