// Events with ordered listeners.
//
// Listeners added with (owner, member function) can be removed by the same pair, or through the
// Connection that AddListener returns. Dropping that Connection does not compile: keep it where the
// listener's owner ends it (a ScopedConnection removes the listener when it ends), or say with
// Detach that another way ends the listener. Listeners set up when the scene is built are
// "persistent"; RemoveAllListeners removes only those added at run time. Invoke is safe against
// listeners that add or remove listeners; each listener's exception is caught and logged, and the
// rest still run.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

namespace detail {
void LogListenerException(const char* what);
// Shared by an event and its connections; the event clears `remove` when it goes, so a connection
// that outlives its event does nothing.
struct EventLink {
    std::function<void(std::uint64_t)> remove;
};
}  // namespace detail

// A handle on one listener; Disconnect removes it. Move-only, so one listener has at most one
// handle that can remove it. [[nodiscard]] (an error in our targets): a listener whose handle is
// dropped unsaid is one nobody ends.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventLink> link, std::uint64_t id)
        : link_(std::move(link)), id_(id) {}
    Connection(Connection&& o) noexcept : link_(std::move(o.link_)), id_(o.id_) { o.link_.reset(); }
    Connection& operator=(Connection&& o) noexcept {
        link_ = std::move(o.link_);
        id_ = o.id_;
        o.link_.reset();
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Disconnect() {
        if (auto link = link_.lock())
            if (link->remove) link->remove(id_);
        link_.reset();
    }
    // Gives the handle up on purpose: the listener stays until the event removes it another way
    // (RemoveAllListeners, the owner and member function pair) or ends. Say at the call which.
    void Detach() && { link_.reset(); }
    explicit operator bool() const { return !link_.expired(); }

private:
    std::weak_ptr<detail::EventLink> link_;
    std::uint64_t id_ = 0;
};

// A Connection that removes its listener when it ends (destroyed, reassigned or Reset).
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}  // NOLINT: implicit from AddListener
    ScopedConnection(ScopedConnection&&) noexcept = default;
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.Disconnect();
            c_ = std::move(o.c_);
        }
        return *this;
    }
    ~ScopedConnection() { c_.Disconnect(); }
    void Reset() { c_.Disconnect(); }
    explicit operator bool() const { return static_cast<bool>(c_); }

private:
    Connection c_;
};

// Threads: add, remove and invoke on the main thread only; listeners run on the invoking thread
// and nothing here locks. A worker with news posts to the CrossThreadQueue and invokes from there.
template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // A copy has the listeners but not the connections: those still belong to the original.
    Event(const Event& o) : listeners_(o.listeners_), removed_(o.removed_), nextId_(o.nextId_) {}
    Event& operator=(const Event& o) {
        listeners_ = o.listeners_;
        removed_ = o.removed_;
        nextId_ = o.nextId_;
        return *this;
    }
    ~Event() {
        if (link_) link_->remove = nullptr;
    }

    Connection AddListener(Handler handler) { return Add(nullptr, {}, std::move(handler), false); }

    // An owner with a life token (a component or scene object) ends the subscription when it is
    // destroyed, so a listener that was never removed cannot call into a freed owner.
    template <class O> Connection AddListener(O* owner, void (O::*fn)(Args...)) {
        if constexpr (requires { std::weak_ptr<const int>(owner->Token()); }) {
            std::weak_ptr<const int> life = owner->Token();
            return Add(
                owner, Key(fn),
                [owner, fn, life](Args... a) {
                    if (!life.expired()) (owner->*fn)(a...);
                },
                false);
        } else {
            return Add(
                owner, Key(fn), [owner, fn](Args... a) { (owner->*fn)(a...); }, false);
        }
    }
    template <class O> void RemoveListener(O* owner, void (O::*fn)(Args...)) {
        auto key = Key(fn);
        for (auto& l : listeners_)
            if (!l.removed && l.owner == owner && l.key == key) {
                MarkRemoved(l);
                break;
            }
        Compact();
    }
    // Scene-built listeners; untouched by RemoveAllListeners.
    void AddPersistentListener(Handler handler) {
        Add(nullptr, {}, std::move(handler), true).Detach();  // lives as long as the event
    }

    void RemoveAllListeners() {
        for (auto& l : listeners_)
            if (!l.persistent && !l.removed) MarkRemoved(l);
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
        if (--depth_ == 0 && removed_ > 0) Erase();  // handlers removed meanwhile go now
    }

private:
    // A member function pointer's bytes (two words in the Itanium ABI), kept inline.
    struct KeyBytes {
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const KeyBytes&) const = default;
    };
    struct Listener {
        const void* owner;
        KeyBytes key;
        Handler handler;
        bool persistent;
        std::uint64_t id = 0;
        bool removed = false;
    };
    template <class F> static KeyBytes Key(F fn) {
        static_assert(sizeof(F) <= sizeof(KeyBytes::bytes),
                      "a member function pointer wider than two words");
        KeyBytes k;
        std::memcpy(k.bytes, &fn, sizeof(F));
        return k;
    }
    Connection Add(const void* owner, KeyBytes key, Handler h, bool persistent) {
        const std::uint64_t id = ++nextId_;
        listeners_.push_back({owner, std::move(key), std::move(h), persistent, id});
        if (!link_) {
            link_ = std::make_shared<detail::EventLink>();
            link_->remove = [this](std::uint64_t which) { RemoveById(which); };
        }
        return Connection(link_, id);
    }
    void RemoveById(std::uint64_t id) {
        for (auto& l : listeners_)
            if (l.id == id && !l.removed) {
                MarkRemoved(l);
                break;
            }
        Compact();
    }
    // Outside an Invoke a removed listener lets go of its handler at once; its entry is erased
    // once removed ones are half the list, so removing each of N listeners in turn (every text
    // of a page that hides) costs N, not N squared. Inside an Invoke both wait for its end.
    void MarkRemoved(Listener& l) {
        l.removed = true;
        ++removed_;
        if (depth_ == 0) l.handler = nullptr;
    }
    void Compact() {
        if (depth_ > 0 || removed_ * 2 < listeners_.size()) return;
        Erase();
    }
    void Erase() {
        std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
        removed_ = 0;
    }
    std::vector<Listener> listeners_;
    std::size_t removed_ = 0;  // entries marked removed, not yet erased
    int depth_ = 0;
    std::uint64_t nextId_ = 0;
    std::shared_ptr<detail::EventLink>
        link_;  // made on the first listener; `this` bound, so never shared by copies
};

}  // namespace engine
