// Template members of scene.h.
#pragma once

#include <climits>
#include <cstddef>
#include <type_traits>

namespace engine {

// Each T has its own static, so the first call for a type draws a number and later calls return
// that same one. AddComponent hands it to Attach, and As uses the number kept in the component as
// an index.
template <class T> std::uint32_t SceneObject::TypeSlot() {
    static const std::uint32_t slot = NewTypeSlot();
    return slot;
}

// For one concrete class, the distance from its Component base to T is fixed, so one dynamic_cast
// per slot and thread answers later casts too. This holds only while a slot stands for exactly one
// concrete class. Except when T is Component itself, c must not be null, since its slot is read at
// once.
template <class T> T* SceneObject::As(Component* c) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else {
        // Offset 0 is a valid answer, when T starts at the same address as Component, so the two
        // markers sit at the extremes of the range.
        constexpr std::ptrdiff_t kUnknown = PTRDIFF_MIN, kNone = PTRDIFF_MAX;
        const std::uint32_t slot = c->typeSlot_;
        // Slot 0 names no concrete class, so an offset cached under it could be applied to an
        // object with another layout. The full cast runs each time instead.
        if (slot == 0) return dynamic_cast<T*>(c);
        // Per thread, so engines on different threads (tests) never share one.
        thread_local std::vector<std::ptrdiff_t> offsets;
        // New entries must start as kUnknown, not 0, which would pass for a real offset. Slot 7 on
        // an empty vector gives 8 entries. The reference below is taken after this, because
        // resizing can move the storage.
        if (slot >= offsets.size()) offsets.resize(slot + 1, kUnknown);
        std::ptrdiff_t& offset = offsets[slot];
        if (offset == kUnknown) {
            T* t = dynamic_cast<T*>(c);
            offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNone;
            return t;
        }
        return offset == kNone ? nullptr
                               : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    }
}

template <class T, class... Args> T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    // Taken before the move. The component stays at its heap address when ownership passes to
    // Attach.
    T& ref = *component;
    Attach(std::move(component), TypeSlot<T>());
    return ref;
}

template <class T> T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = As<T>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = As<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    // Depth-first in child order, this object first.
    std::vector<const SceneObject*> stack{this};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        // Skipping here also skips the children, which are pushed only further down, so an
        // inactive object hides its whole subtree.
        if (!includeInactive && !o->ActiveInHierarchy()) continue;
        for (auto& c : o->components_)
            if (auto* t = As<T>(c.get())) out.push_back(t);
        // The stack pops the last push first. Children A, B are pushed as B, A, so A and its
        // descendants come out before B.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

// The walk matches GetComponentsInChildren, so the result is that list's first element, but the
// search stops there.
template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<const SceneObject*> stack{this};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (!includeInactive && !o->ActiveInHierarchy()) continue;
        for (auto& c : o->components_)
            if (auto* t = As<T>(c.get())) return t;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }

template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return object_->GetComponentsInChildren<T>(includeInactive);
}

// One root's subtree is searched to the end before the next root, so a deep match under the first
// root wins over a match on the second root itself.
template <class T> T* Scene::FindComponent(bool includeInactive) const {
    for (auto* root : roots_)
        if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> Scene::FindComponents(bool includeInactive) const {
    std::vector<T*> out;
    for (auto* root : roots_) {
        auto part = root->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace engine
