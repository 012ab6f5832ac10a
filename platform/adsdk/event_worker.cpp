#include "platform/adsdk/event_worker.h"

#include <exception>

#include "engine/log.h"

namespace adsdk::detail {

namespace {
thread_local bool onWorkerThread = false;
}

EventWorker::EventWorker(std::string name) : name_(std::move(name)), thread_([this] { Loop(); }) {}

EventWorker::~EventWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool EventWorker::OnWorkerThread() { return onWorkerThread; }

void EventWorker::RunAndWait(std::function<void()> action) {
    if (onWorkerThread) {
        action();
        return;
    }
    std::unique_lock lock(mutex_);
    task_ = std::move(action);
    hasTask_ = true;
    wake_.notify_one();
    done_.wait(lock, [this] { return !hasTask_; });
}

void EventWorker::Loop() {
    onWorkerThread = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return hasTask_ || stop_; });
        if (!hasTask_) return;  // stop_ with nothing handed over
        std::function<void()> task = std::move(task_);
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            engine::LogError(std::string("Unhandled error on the ") + name_ + " thread: " + e.what());
        } catch (...) {
            engine::LogError("Unhandled error on the " + name_ + " thread");
        }
        task = nullptr;  // captures die here, before the main thread goes on
        lock.lock();
        hasTask_ = false;
        done_.notify_one();
    }
}

}  // namespace adsdk::detail
