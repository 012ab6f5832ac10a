#include "engine/cross_thread_queue.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace engine {

void CrossThreadQueue::Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

void CrossThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(actions_);
    }
    // Each action is a handler boundary: one that throws is logged and the rest still run.
    for (auto& a : batch) {
        try {
            a();
        } catch (const std::exception& e) {
            LogError(std::string("cross-thread action: ") + e.what());
        } catch (...) {
            LogError("cross-thread action: unknown exception");
        }
    }
}

std::size_t CrossThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

}  // namespace engine
