// The thread on which a stand-in network raises its events. The main thread hands it one action at
// a time and waits until the action has run, so events arrive on a thread of their own, as a real
// SDK's do, yet in an order fixed by the main thread's simulated clock.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace adsdk::detail {

class EventWorker {
public:
    explicit EventWorker(std::string name);
    ~EventWorker();  // stops and joins; never waits for anything else
    EventWorker(const EventWorker&) = delete;
    EventWorker& operator=(const EventWorker&) = delete;

    // Runs action on the worker and returns when it has run (and its captures are released).
    // Called from a stand-in thread, it runs the action right there instead of waiting on itself.
    void RunAndWait(std::function<void()> action);

    // True on any stand-in network thread.
    static bool OnWorkerThread();

private:
    void Loop();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void()> task_;
    bool hasTask_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace adsdk::detail
