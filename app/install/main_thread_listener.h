// A native listener whose reports, made on the native side's thread, reach their owner on the main
// thread's queue while the owner lives. The owner cuts the link when it goes, so a late report is
// dropped instead of reaching freed handlers.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "engine/cross_thread_queue.h"
#include "engine/engine.h"
#include "platform/native/bridge.h"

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
    // A report's arguments, read leniently: one that is missing or of another type reads as empty
    // (a native side that sends less must not stop the app).
    template <class T> static T Arg(const native::Args& args, std::size_t i) {
        const T* value = i < args.size() ? std::get_if<T>(&args[i]) : nullptr;
        return value ? *value : T{};
    }
    static std::string Text(const native::Args& args, std::size_t i) {
        return Arg<std::string>(args, i);
    }
    static long long Number(const native::Args& args, std::size_t i) {
        return Arg<long long>(args, i);
    }
    static bool Flag(const native::Args& args, std::size_t i) { return Arg<bool>(args, i); }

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
