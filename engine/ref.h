// Non-owning handles to scene objects and components that read as empty once the target is gone.
#pragma once

#include <memory>

namespace engine {

// Every scene object and component owns one token; a Ref watches it. Destroying the target
// resets the token, so a Ref never dangles even if it outlives the scene.
using LifeToken = std::shared_ptr<const int>;

// Threads: main thread only. The token's count is atomic, but a live Ref says nothing about what
// another thread may do to the target, so a Ref is no licence to touch it off the main thread.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target);  // defined where T is complete (needs T::Token())
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : ptr_(other.ptr_), life_(other.life_) {}

    T* Get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    template <class U> friend class Ref;
    T* ptr_ = nullptr;
    std::weak_ptr<const int> life_;
};

template <class T> Ref<T>::Ref(T* target) : ptr_(target) {
    if (target) life_ = target->Token();
}

}  // namespace engine
