#include "engine/background_work.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace engine {

namespace {

struct Counter {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    std::atomic<int> seen{0};  // running, for the check every frame makes without the lock
};

Counter& TheCounter() {
    // Never destroyed: a worker may end its work during static destruction.
    static auto& counter = *new Counter;
    return counter;
}

void Add(int delta) {
    Counter& c = TheCounter();
    bool nowIdle = false;
    {
        std::lock_guard lock(c.mutex);
        c.running += delta;
        c.seen.store(c.running, std::memory_order_release);
        nowIdle = c.running <= 0;
    }
    if (nowIdle) c.idle.notify_all();
}

}  // namespace

WorkHold BackgroundWork::Begin() {
    Add(1);
    // The deleter ends the work; the pointer itself is never read.
    static const char tag = 0;
    return WorkHold(&tag, [](const void*) { Add(-1); });
}

int BackgroundWork::Running() { return TheCounter().seen.load(std::memory_order_acquire); }

BackgroundWork::OutsideWait::OutsideWait() { Add(-1); }

BackgroundWork::OutsideWait::~OutsideWait() { Add(1); }

bool BackgroundWork::WaitUntilIdle(std::chrono::steady_clock::duration limit) {
    Counter& c = TheCounter();
    std::unique_lock lock(c.mutex);
    return c.idle.wait_for(lock, limit, [&] { return c.running <= 0; });
}

}  // namespace engine
