// The one thread-safe way onto the main thread: a lock and a list, drained in phase 2 of a frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class CrossThreadQueue {
public:
    void Post(std::function<void()> action);  // any thread
    // Main thread: runs everything posted before the call, in order; actions posted while draining
    // wait for the next drain.
    void Drain();
    std::size_t Pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> actions_;
};

}  // namespace engine
