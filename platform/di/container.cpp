#include "platform/di/container.h"

#include <utility>

namespace di {

std::string ObjectPath(const engine::SceneObject& object) {
    std::string path = object.Name();
    for (const engine::SceneObject* p = object.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

void Container::Add(std::type_index type, const std::string& typeName, Binding binding) {
    if (bindings_.count(type)) throw BindingError(typeName + " is already bound (" + bindings_.at(type).where + ")");
    bindings_.emplace(type, std::move(binding));
}

void* Container::Find(std::type_index type, const std::string& typeName) const {
    auto it = bindings_.find(type);
    if (it == bindings_.end()) throw BindingError("No binding for " + typeName + " needed by " + receiver_);
    const Binding& b = it->second;
    if (b.isComponent && !b.component)
        throw BindingError("Bound component " + typeName + " " + b.where + " was destroyed (needed by " + receiver_ +
                           ")");
    return b.instance;
}

void Container::InjectInto(Injectable& target, std::string receiver) const {
    // Restored on the way out, also when Inject throws, so nested injections name the right one.
    struct Restore {
        std::string& slot;
        std::string saved;
        ~Restore() { slot = std::move(saved); }
    } restore{receiver_, std::exchange(receiver_, std::move(receiver))};
    target.Inject(*this);
}

}  // namespace di
