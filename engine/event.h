// Events with ordered listeners.
//
// Listeners added with (owner, member function) can be removed by the same pair. Listeners set up
// when the scene is built are "persistent"; RemoveAllListeners removes only those added at run
// time. Invoke is safe against listeners that add or remove listeners; each listener's exception
// is caught and logged, and the rest still run.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

namespace detail {
void LogListenerException(const char* what);
}

// Threads: add, remove and invoke on the main thread only; listeners run on the invoking thread
// and nothing here locks. A worker with news posts to the CrossThreadQueue and invokes from there.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void AddListener(Handler handler) { Add(nullptr, {}, std::move(handler), false); }

    // An owner with a life token (a component or scene object) ends the subscription when it is
    // destroyed, so a listener that was never removed cannot call into a freed owner.
    template <class O>
    void AddListener(O* owner, void (O::*fn)(Args...)) {
        if constexpr (requires { std::weak_ptr<const int>(owner->Token()); }) {
            std::weak_ptr<const int> life = owner->Token();
            Add(owner, Key(fn), [owner, fn, life](Args... a) {
                if (!life.expired()) (owner->*fn)(a...);
            }, false);
        } else {
            Add(owner, Key(fn), [owner, fn](Args... a) { (owner->*fn)(a...); }, false);
        }
    }
    template <class O>
    void RemoveListener(O* owner, void (O::*fn)(Args...)) {
        auto key = Key(fn);
        for (auto& l : listeners_)
            if (!l.removed && l.owner == owner && l.key == key) {
                l.removed = true;
                break;
            }
        Compact();
    }
    // Scene-built listeners; untouched by RemoveAllListeners.
    void AddPersistentListener(Handler handler) { Add(nullptr, {}, std::move(handler), true); }

    void RemoveAllListeners() {
        for (auto& l : listeners_)
            if (!l.persistent) l.removed = true;
        Compact();
    }

    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (auto& l : listeners_) n += !l.removed;
        return n;
    }

    void Invoke(Args... args) {
        ++depth_;
        // Index loop: listeners added during the call are appended and not run this time.
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
            if (listeners_[i].removed) continue;
            Handler h = listeners_[i].handler;  // a copy survives the listener removing itself
            try {
                h(args...);
            } catch (const std::exception& e) {
                detail::LogListenerException(e.what());
            } catch (...) {
                detail::LogListenerException("unknown exception");
            }
        }
        --depth_;
        Compact();
    }

private:
    using KeyBytes = std::vector<unsigned char>;
    struct Listener {
        const void* owner;
        KeyBytes key;
        Handler handler;
        bool persistent;
        bool removed = false;
    };
    template <class F>
    static KeyBytes Key(F fn) {
        KeyBytes k(sizeof(F));
        std::memcpy(k.data(), &fn, sizeof(F));
        return k;
    }
    void Add(const void* owner, KeyBytes key, Handler h, bool persistent) {
        listeners_.push_back({owner, std::move(key), std::move(h), persistent});
    }
    void Compact() {
        if (depth_ > 0) return;
        std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
    }
    std::vector<Listener> listeners_;
    int depth_ = 0;
};

}  // namespace engine
