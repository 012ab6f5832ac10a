#include "app/ui/framework/extension_methods.h"

#include "engine/ref.h"

void ExtensionMethods::ClearChildren(engine::SceneObject& t) {
    // Handles, not pointers: a destroy hook may take a later sibling with it.
    std::vector<engine::Ref<engine::SceneObject>> children;
    for (engine::SceneObject* child : t.Children()) children.emplace_back(child);
    for (const auto& child : children)
        if (engine::SceneObject* object = child.Get()) t.GetScene().Destroy(*object);
}
