// A native listener whose reports, made on the native side's thread, reach their owner on the main
// thread's queue while the owner lives. The owner cuts the link when it goes, so a late report is
// dropped instead of reaching freed handlers.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/cross_thread_queue.h"
#include "engine/engine.h"
#include "platform/native/bridge.h"
#include "platform/native/report.h"

template <class Owner>
class MainThreadListener : public native::Proxy,
                           public std::enable_shared_from_this<MainThreadListener<Owner>> {
public:
    MainThreadListener(const char* interfaceName, const char* guardName, Owner* owner,
                       engine::CrossThreadQueue* queue)
        : native::Proxy(interfaceName), guardName_(guardName), owner_(owner), queue_(queue) {}

    void Cut() {
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
        queue_ = nullptr;
    }

protected:
    // Reads the report among `Reports` that `method` names (leniently, as native::FromArgs does)
    // and carries it to the main thread, where take(owner, report) runs.
    template <class... Reports, class Take>
    void PostReport(const std::string& method, const native::Args& args, Take take) {
        native::Dispatch<Reports...>(method, args, [&](auto report) {
            Post([take, report = std::move(report)](Owner& owner) { take(owner, report); });
        });
    }

    void Post(std::function<void(Owner&)> handler) {
        std::lock_guard lock(mutex_);
        if (!queue_) return;
        queue_->Post([self = this->shared_from_this(), handler = std::move(handler)] {
            Owner* owner = nullptr;
            {
                std::lock_guard l(self->mutex_);
                owner = self->owner_;
            }
            if (!owner) return;
            if (auto* engine = engine::Engine::CurrentOrNull())
                engine->GetScene().Guard(self->guardName_, [&] { handler(*owner); });
        });
    }

private:
    const char* guardName_;
    std::mutex mutex_;
    Owner* owner_;
    engine::CrossThreadQueue* queue_;
};
