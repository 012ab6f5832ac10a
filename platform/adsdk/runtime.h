// Internal: the simulated networks of one engine run. Made on first use, destroyed with the engine.
// Main thread only, except where noted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/adsdk/event_worker.h"
#include "platform/adsdk/secondary_ads.h"
#include "platform/adsdk/simulation.h"

namespace engine {
class Engine;
class CrossThreadQueue;
}  // namespace engine

namespace adsdk::detail {

// One network: its clock-driven answers, its event thread and its draws.
class NetworkSim {
public:
    NetworkSim(Network network, std::uint64_t seed);

    // Runs onMain on the main thread once `delay` seconds of engine time have passed, at the next
    // pump at the earliest (never inside the call).
    void Schedule(double delay, std::function<void()> onMain);
    // Runs action now if the network has initialised, else when it does (held forever when `off`).
    void WhenInitialized(std::function<void()> action);
    // Raises an event on the network's own thread; returns when it has been raised.
    void RaiseOnWorker(std::function<void()> action) { worker_.RunAndWait(std::move(action)); }
    // Raises an event on the network's own thread whose handlers run on the main thread through
    // `queue`; returns at once (see EventWorker::RaiseThenPost).
    void RaiseForMain(std::function<std::function<void()>()> raise,
                      engine::CrossThreadQueue& queue) {
        worker_.RaiseThenPost(std::move(raise), queue);
    }
    // Delivers every answer that is due. Answers scheduled meanwhile wait for the next pump.
    void Pump(double now);
    // On the simulated clock a thread's wake-up (tens to hundreds of microseconds) spans dozens of
    // frames, so the worker is woken to poll once the next answer is this close in engine time;
    // its event is then handed over without waiting for the wake-up. Once per answer.
    void PrewakeAhead(double seconds);

    // Starts initialisation (once); done runs on the main thread when it completes.
    void Initialize(std::function<void()> done);
    bool IsInitialized() const { return initialized_; }
    // One load's outcome by the current profile.
    bool DrawFill();
    // Schedules a load's answer by the current profile; `off` answers never.
    void ScheduleLoadAnswer(std::function<void(bool filled)> answer);

    double now = 0;  // engine time at the last pump or call

private:
    Network network_;
    std::uint64_t rng_;
    bool initStarted_ = false;
    bool initialized_ = false;
    std::vector<std::function<void()>> waitingForInit_;
    std::vector<std::function<void()>> doneCallbacks_;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> pending_;
    std::uint64_t sequence_ = 0;
    std::uint64_t prewokenFor_ = UINT64_MAX;  // the answer (by sequence) the worker was woken for
    EventWorker& worker_;
};

struct Showing {
    Network network;
    std::string kind;
    std::string unit;
    // How the user ended it: true when a rewarded ad was watched to its end.
    std::function<void(bool watched)> end;
    double since = 0;  // engine time the show began
};

class Runtime {
public:
    // The runtime of Engine::Current(), made (and hooked into its frame loop) on first use.
    static Runtime& Get();
    static Runtime* Existing();
    static void Destroy();

    explicit Runtime(engine::Engine& engine);
    ~Runtime();

    void Observe(Network network, const std::string& kind, const std::string& event,
                 const std::string& unit, const std::map<std::string, std::string>& extras = {});
    void Record(Network network, const std::string& kind, const std::string& unit,
                const std::map<std::string, std::string>& extras);
    NetworkSim& Sim(Network network) { return network == Network::Primary ? primary : secondary; }
    double Now() const;
    engine::CrossThreadQueue& MainThreadQueue();

    // Begins a full-screen show; false (and a warning) while another ad is up.
    bool BeginShow(Showing showing);
    std::optional<Showing> showing;

    // Primary banners on screen, by their state's address, each with the step that raises its
    // closed event (the user came back from the banner's page); then the secondary banner.
    std::map<const void*, std::function<void()>> primaryBannersShown;
    bool secondaryBannerLoaded = false;
    bool secondaryBannerShown = false;
    BannerPosition secondaryBannerPosition = BannerPosition::BottomCenter;
    std::function<void()> secondaryBannerHideCallback;
    std::map<std::string, std::string> metaData;  // "category.key" -> value
    std::set<std::string> secondaryLoaded;        // placements loaded and not yet shown

    engine::Engine& engine;
    NetworkSim primary;
    NetworkSim secondary;
    std::deque<RequestRecord> requests;

private:
    void Frame();
    int hook_ = -1;
};

// Process-wide settings (survive an engine restart).
struct Settings {
    Profile primary;
    Profile secondary;
    std::uint64_t seed = 20240601;
    SecondaryPlacements placements;
    NativeAdContent nativeContent;
};
Settings& GetSettings();

// The kind a secondary placement is configured as ("interstitial", "rewarded", "banner"), or "".
std::string SecondaryKind(const std::string& placementId);

// Actions queued on the primary SDK's event executor (any thread).
void EnqueueExecutorAction(std::function<void()> action);
void RunExecutorActions();
void ClearExecutorActions();

}  // namespace adsdk::detail
