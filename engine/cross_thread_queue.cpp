#include "engine/cross_thread_queue.h"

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
    for (auto& a : batch) a();
}

std::size_t CrossThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

}  // namespace engine
