// Searches and clears the children of a scene object.
#pragma once

#include <type_traits>
#include <vector>

#include "engine/scene.h"

class ExtensionMethods {
public:
    // Every T in the subtrees of script's direct children, child by child, each child first (the
    // engine's search; inactive objects skipped). Script's own object is not searched. A T that is
    // neither a component type nor an interface (a polymorphic class) gives an empty result.
    template <class T>
    static std::vector<T*> GetComponentsOnlyInChildren(const engine::Component& script) {
        std::vector<T*> found;
        if constexpr (std::is_base_of_v<engine::Component, T> || std::is_polymorphic_v<T>) {
            for (engine::SceneObject* child : script.Object().Children()) {
                auto part = child->GetComponentsInChildren<T>();
                found.insert(found.end(), part.begin(), part.end());
            }
        }
        return found;
    }

    // The second T of the engine's search over script's object and its subtree (which lists the
    // object's own T first when it has one); none when fewer than two are found.
    template <class T> static T* GetComponentOnlyInChildren(const engine::Component& script) {
        if constexpr (std::is_base_of_v<engine::Component, T> || std::is_polymorphic_v<T>) {
            auto found = script.Object().GetComponentsInChildren<T>();
            return found.size() >= 2 ? found[1] : nullptr;
        } else {
            return nullptr;
        }
    }

    // Destroys the scene object of each child of t, at once, in child order (over a snapshot, so
    // destroying does not disturb the walk).
    static void ClearChildren(engine::SceneObject& t);
};
