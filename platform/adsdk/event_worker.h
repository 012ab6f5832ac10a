// The thread on which a stand-in network raises its events. The main thread hands it actions in
// order; an event raised there reaches the main thread in an order fixed by the main thread's
// simulated clock, as if the hand-over had waited, yet the main thread waits only where it must.
// One worker per network for the life of the process, as an SDK keeps its thread across screens.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {
class CrossThreadQueue;
}

namespace adsdk::detail {

class EventWorker {
public:
    explicit EventWorker(std::string name);
    ~EventWorker();  // runs what was handed over, then stops and joins
    EventWorker(const EventWorker&) = delete;
    EventWorker& operator=(const EventWorker&) = delete;

    // The worker of a network, made on first use and kept for the process.
    static EventWorker& Shared(const std::string& name);

    // Runs action on the worker and returns when it has run (and its captures are released): for
    // events whose handlers run right there, on the worker, while the main thread must not move.
    // Called from a stand-in thread, it runs the action right there instead of waiting on itself.
    void RunAndWait(std::function<void()> action);

    // Raises an event on the worker that the main thread hears through `queue`, without waiting:
    // `raise` runs on the worker and gives what the main thread is to run. That part holds this
    // call's place in the queue (posted now), so it runs in the drain it would have run in had the
    // call waited; only if the worker has not got to it by then does that drain wait for it.
    void RaiseThenPost(std::function<std::function<void()>()> raise,
                       engine::CrossThreadQueue& queue);

    // Wakes the worker to poll for a while (as after a task), for a hand-over expected soon.
    void Prewake();

    // True on any stand-in network thread.
    static bool OnWorkerThread();

private:
    void Loop();
    std::uint64_t Push(std::function<void()> action);

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> tasks_;
    std::uint64_t pushed_ = 0;
    std::uint64_t finished_ = 0;
    bool stop_ = false;
    bool prewake_ = false;
    // Copies of pushed_, finished_ and stop_ that either side may poll without the lock while it
    // spins (written under it).
    std::atomic<std::uint64_t> pushedSeen_{0};
    std::atomic<std::uint64_t> finishedSeen_{0};
    std::atomic<bool> stopSeen_{false};
    std::thread thread_;
};

}  // namespace adsdk::detail
