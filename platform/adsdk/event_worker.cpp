#include "platform/adsdk/event_worker.h"

#include <chrono>
#include <exception>
#include <map>
#include <thread>

#include "engine/cross_thread_queue.h"
#include "engine/log.h"

namespace adsdk::detail {

namespace {
thread_local bool onWorkerThread = false;

// A hand-over parks the main thread while the worker runs a handler of a few microseconds, and
// events come in bursts (one pump answers every native ad's load). Waking a sleeping thread costs
// tens of microseconds on each side, so each side polls for a while before it sleeps: the main
// thread for the task it waits on, the worker for the next task after one has run. Never longer:
// a handler that blocks, or an idle network, ends up sleeping as before.
constexpr auto kWaiterSpin = std::chrono::microseconds(100);
constexpr auto kWorkerSpin = std::chrono::microseconds(300);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Polling only pays with a core to spare: on a small machine the polling thread would take the
// core the other side needs to get the answer ready.
bool PollingPays() {
    static const bool pays = std::thread::hardware_concurrency() >= 4;
    return pays;
}

// True as soon as ready() is; false once `budget` has passed without it.
template <class Ready> bool SpinUntil(std::chrono::microseconds budget, Ready ready) {
    if (ready()) return true;
    if (!PollingPays()) return false;
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

// The main-thread part of an event raised on a worker, filled in there.
struct Raised {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::atomic<bool> doneSeen{false};  // done, for polling without the lock
    std::function<void()> onMain;
};
}  // namespace

EventWorker::EventWorker(std::string name) : name_(std::move(name)), thread_([this] { Loop(); }) {}

EventWorker::~EventWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopSeen_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    thread_.join();
}

EventWorker& EventWorker::Shared(const std::string& name) {
    static std::mutex mutex;
    // Never destroyed: a network's thread lives as long as the process, and joining it during
    // static destruction could wait on work of an engine already gone.
    static auto& workers = *new std::map<std::string, EventWorker*>;
    std::lock_guard lock(mutex);
    EventWorker*& worker = workers[name];
    if (!worker) worker = new EventWorker(name);
    return *worker;
}

bool EventWorker::OnWorkerThread() { return onWorkerThread; }

std::uint64_t EventWorker::Push(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(action));
    pushedSeen_.store(++pushed_, std::memory_order_release);
    return pushed_;
}

void EventWorker::RunAndWait(std::function<void()> action) {
    if (onWorkerThread) {
        action();
        return;
    }
    const std::uint64_t ticket = Push(std::move(action));
    wake_.notify_one();
    if (SpinUntil(kWaiterSpin,
                  [&] { return finishedSeen_.load(std::memory_order_acquire) >= ticket; }))
        return;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_ >= ticket; });
}

void EventWorker::RaiseThenPost(std::function<std::function<void()>()> raise,
                                engine::CrossThreadQueue& queue) {
    if (onWorkerThread) {
        if (auto onMain = raise()) queue.Post(std::move(onMain));
        return;
    }
    auto raised = std::make_shared<Raised>();
    queue.Post([raised] {
        std::function<void()> onMain;
        SpinUntil(kWaiterSpin, [&] { return raised->doneSeen.load(std::memory_order_acquire); });
        {
            std::unique_lock lock(raised->mutex);
            raised->ready.wait(lock, [&] { return raised->done; });
            onMain = std::move(raised->onMain);
        }
        if (onMain) onMain();
    });
    Push([raised, raise = std::move(raise)] {
        std::function<void()> onMain;
        // The main thread waits for `done` whatever happens here.
        struct Done {
            Raised& r;
            std::function<void()>& onMain;
            ~Done() {
                {
                    std::lock_guard lock(r.mutex);
                    r.onMain = std::move(onMain);
                    r.done = true;
                    r.doneSeen.store(true, std::memory_order_release);
                }
                r.ready.notify_all();
            }
        } done{*raised, onMain};
        onMain = raise();
    });
    wake_.notify_one();
}

void EventWorker::Prewake() {
    {
        std::lock_guard lock(mutex_);
        prewake_ = true;
    }
    wake_.notify_one();
}

void EventWorker::Loop() {
    onWorkerThread = true;
    std::uint64_t taken = 0;
    bool poll = false;  // after a task or a pre-wake
    for (;;) {
        if (poll)
            SpinUntil(kWorkerSpin, [&] {
                return pushedSeen_.load(std::memory_order_acquire) != taken ||
                       stopSeen_.load(std::memory_order_acquire);
            });
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !tasks_.empty() || stop_ || prewake_; });
        poll = true;
        if (tasks_.empty()) {
            if (stop_) return;  // with nothing handed over
            prewake_ = false;
            continue;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++taken;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            engine::LogError(std::string("Unhandled error on the ") + name_ +
                             " thread: " + e.what());
        } catch (...) {
            engine::LogError("Unhandled error on the " + name_ + " thread");
        }
        task = nullptr;  // captures die here, before a waiting main thread goes on
        lock.lock();
        finishedSeen_.store(++finished_, std::memory_order_release);
        lock.unlock();
        done_.notify_all();
    }
}

}  // namespace adsdk::detail
