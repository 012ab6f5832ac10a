#include "platform/adsdk/runtime.h"

#include <exception>
#include <mutex>

#include "engine/engine.h"
#include "engine/fresh_start.h"
#include "engine/log.h"

namespace adsdk::detail {

namespace {

Runtime* current = nullptr;
// The networks of one engine's run: a new engine meets them as a new process would.
const engine::FreshStart freshStart("adsdk::Runtime", [](engine::Engine&) { Runtime::Destroy(); });

// splitmix64: small, fast and the same on every platform, so a seeded run repeats anywhere.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

const Profile& ProfileOf(Network network) {
    return network == Network::Primary ? GetSettings().primary : GetSettings().secondary;
}

struct ExecutorQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> actions;
};
ExecutorQueue& Executor() {
    static ExecutorQueue queue;
    return queue;
}

constexpr std::size_t MaxRecordedRequests = 4096;
// How far ahead, in engine time, a network's thread is woken for its next answer (simulated only).
constexpr double kPrewakeSeconds = 0.5;

}  // namespace

// ---------------------------------------------------------------------------------------------
// NetworkSim

NetworkSim::NetworkSim(Network network, std::uint64_t seed)
    : network_(network),
      rng_(seed ^ (network == Network::Primary ? 0x5052494dull : 0x5345434full)),
      worker_(EventWorker::Shared(std::string(ToString(network)) + " ad network")) {}

void NetworkSim::Schedule(double delay, std::function<void()> onMain) {
    if (delay < 0) delay = 0;
    now = engine::Engine::Current().GetTime().time;
    pending_.emplace(std::make_pair(now + delay, sequence_++), std::move(onMain));
}

void NetworkSim::WhenInitialized(std::function<void()> action) {
    if (initialized_)
        action();
    else
        waitingForInit_.push_back(std::move(action));
}

void NetworkSim::PrewakeAhead(double seconds) {
    if (pending_.empty()) return;
    const auto& [when, sequence] = pending_.begin()->first;
    if (when - now > seconds || sequence == prewokenFor_) return;
    prewokenFor_ = sequence;
    worker_.Prewake();
}

void NetworkSim::Pump(double time) {
    now = time;
    // Answers scheduled while this pump runs (sequence at or past `end`) wait for the next one, so
    // nothing is ever answered inside the call that asked for it. They are due no earlier than now
    // and sort after every due answer of the same time, so the first entry decides.
    const std::uint64_t end = sequence_;
    while (!pending_.empty()) {
        auto it = pending_.begin();
        if (it->first.first > now || it->first.second >= end) break;
        std::function<void()> action = std::move(it->second);
        pending_.erase(it);
        try {
            action();
        } catch (const std::exception& e) {
            engine::LogError(std::string("Unhandled error in the ") + ToString(network_) +
                             " ad network: " + e.what());
        }
    }
}

void NetworkSim::Initialize(std::function<void()> done) {
    if (initialized_) {
        Schedule(0, std::move(done));
        return;
    }
    doneCallbacks_.push_back(std::move(done));
    if (initStarted_) return;
    initStarted_ = true;
    const Profile& profile = ProfileOf(network_);
    if (!profile.initCompletes) return;  // `off`: the network never answers
    Schedule(profile.initLatency, [this] {
        initialized_ = true;
        auto waiting = std::move(waitingForInit_);
        waitingForInit_.clear();
        for (auto& action : waiting) action();
        auto callbacks = std::move(doneCallbacks_);
        doneCallbacks_.clear();
        for (auto& callback : callbacks) callback();
    });
}

bool NetworkSim::DrawFill() {
    const double share = ProfileOf(network_).failShare;
    if (share <= 0) return true;
    if (share >= 1) return false;
    const double draw = static_cast<double>(NextRandom(rng_) >> 11) * 0x1.0p-53;
    return draw >= share;
}

void NetworkSim::ScheduleLoadAnswer(std::function<void(bool filled)> answer) {
    const Profile& profile = ProfileOf(network_);
    if (!profile.initCompletes) return;  // `off`: a request into a network that is not there
    Schedule(profile.loadLatency, [this, answer = std::move(answer)] { answer(DrawFill()); });
}

// ---------------------------------------------------------------------------------------------
// Runtime

Runtime& Runtime::Get() {
    engine::Engine& engine = engine::Engine::Current();
    if (current && &current->engine == &engine) return *current;
    Destroy();
    current = new Runtime(engine);
    return *current;
}

Runtime* Runtime::Existing() {
    if (current && &current->engine == engine::Engine::CurrentOrNull()) return current;
    return nullptr;
}

void Runtime::Destroy() {
    delete current;
    current = nullptr;
    ClearExecutorActions();
}

Runtime::Runtime(engine::Engine& e)
    : engine(e),
      primary(Network::Primary, GetSettings().seed),
      secondary(Network::Secondary, GetSettings().seed) {
    primary.now = secondary.now = Now();
    hook_ = engine.AddPhaseHook(engine::Phase::AfterRoutines, [this] { Frame(); });
}

Runtime::~Runtime() {
    // The engine may be mid-destruction; its hook list then goes with it.
    if (engine::Engine::CurrentOrNull() == &engine) engine.RemovePhaseHook(hook_);
}

double Runtime::Now() const { return engine.GetTime().time; }

engine::CrossThreadQueue& Runtime::MainThreadQueue() { return engine.MainThreadQueue(); }

void Runtime::Frame() {
    // The executor runs what was queued before this point; events raised by the pumps below queue
    // their continuations for the next frame.
    RunExecutorActions();
    const double now = Now();
    primary.Pump(now);
    secondary.Pump(now);
    if (engine.IsSimulated()) {
        primary.PrewakeAhead(kPrewakeSeconds);
        secondary.PrewakeAhead(kPrewakeSeconds);
    }
}

void Runtime::Observe(Network network, const std::string& kind, const std::string& event,
                      const std::string& unit, const std::map<std::string, std::string>& extras) {
    std::string detail = std::string(ToString(network)) + " " + kind + " " + event + " " +
                         (unit.empty() ? std::string("(no unit)") : unit);
    for (const auto& [key, value] : extras) detail += " " + key + "=" + value;
    engine.Observe("ad", std::move(detail));
}

void Runtime::Record(Network network, const std::string& kind, const std::string& unit,
                     const std::map<std::string, std::string>& extras) {
    requests.push_back({network, kind, unit, extras});
    if (requests.size() > MaxRecordedRequests) requests.pop_front();
}

bool Runtime::BeginShow(Showing show) {
    if (showing) {
        engine::LogWarning("Ad show refused, another ad is showing: " + show.kind + " " +
                           show.unit);
        Observe(show.network, show.kind, "show-refused", show.unit);
        return false;
    }
    Observe(show.network, show.kind, "show", show.unit);
    show.since = Now();
    showing = std::move(show);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settings and the event executor

Settings& GetSettings() {
    static Settings settings = [] {
        Settings s;
        s.primary = *ProfileNamed("fill");
        s.secondary = *ProfileNamed("fill");
        return s;
    }();
    return settings;
}

std::string SecondaryKind(const std::string& placementId) {
    const SecondaryPlacements& p = GetSettings().placements;
    if (placementId == p.interstitial) return "interstitial";
    if (placementId == p.rewarded) return "rewarded";
    if (placementId == p.banner) return "banner";
    return "";
}

void EnqueueExecutorAction(std::function<void()> action) {
    ExecutorQueue& queue = Executor();
    std::lock_guard lock(queue.mutex);
    queue.actions.push_back(std::move(action));
}

void RunExecutorActions() {
    std::vector<std::function<void()>> actions;
    {
        ExecutorQueue& queue = Executor();
        std::lock_guard lock(queue.mutex);
        actions.swap(queue.actions);
    }
    for (auto& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            engine::LogError(std::string("Unhandled error in an ad event executor action: ") +
                             e.what());
        } catch (...) {
            engine::LogError("Unhandled error in an ad event executor action");
        }
    }
}

void ClearExecutorActions() {
    std::vector<std::function<void()>> dropped;
    ExecutorQueue& queue = Executor();
    {
        std::lock_guard lock(queue.mutex);
        dropped.swap(queue.actions);
    }
    // Released outside the lock: a capture's destructor may queue again.
}

}  // namespace adsdk::detail
