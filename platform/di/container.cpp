/*
 * Keeps one binding per type and looks instances up for Resolve. The binder templates fill a
 * Binding and hand it to Add. During injection the container remembers the receiver, because
 * target.Inject calls back into Resolve and a failed lookup there must name who asked.
 */
#include "platform/di/container.h"

#include <utility>

namespace di {

std::string ObjectPath(const engine::SceneObject& object) {
    std::string path = object.Name();
    for (const engine::SceneObject* p = object.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

void Container::Add(std::type_index type, const std::string& typeName, Binding binding) {
    // The first binding stays in place, and the message tells where it came from.
    if (bindings_.count(type))
        throw BindingError(typeName + " is already bound (" + bindings_.at(type).where + ")");
    bindings_.emplace(type, std::move(binding));
}

// Names are demangled and paths built only for a failure's message: the hit path runs once per
// injected field of every component at every scene build.
void* Container::Find(const std::type_info& type) const {
    auto it = bindings_.find(type);
    if (it == bindings_.end())
        throw BindingError("No binding for " + TypeName(type) + " needed by " + ReceiverName());
    const Binding& b = it->second;
    // The instance pointer would dangle once its component is destroyed, so the watched reference
    // is tested first. isComponent is needed because other bindings have an empty reference too.
    if (b.isComponent && !b.component)
        throw BindingError("Bound component " + TypeName(type) + " " + b.where +
                           " was destroyed (needed by " + ReceiverName() + ")");
    // Resolve casts this back to the type it was bound under, so a binding must store a pointer of
    // exactly that type.
    return b.instance;
}

std::string Container::ReceiverName() const {
    // A component being injected takes precedence over the receiver text.
    if (!receiverComponent_) return receiver_;
    std::string name = TypeName(typeid(*receiverComponent_));
    if (const auto* component = dynamic_cast<const engine::Component*>(receiverComponent_))
        name += " on '" + ObjectPath(component->Object()) + "'";
    return name;
}

void Container::InjectInto(Injectable& target, std::string receiver) const {
    // Restored on the way out, also when Inject throws, so nested injections name the right one.
    struct Restore {
        std::string& slot;
        std::string saved;
        ~Restore() { slot = std::move(saved); }
    } restore{receiver_, std::exchange(receiver_, std::move(receiver))};
    // Cleared because ReceiverName prefers the component: otherwise a failure in an injection
    // nested inside a component's would name that component.
    const Injectable* outer = std::exchange(receiverComponent_, nullptr);
    struct RestoreComponent {
        const Injectable*& slot;
        const Injectable* saved;
        ~RestoreComponent() { slot = saved; }
    } restoreComponent{receiverComponent_, outer};
    target.Inject(*this);
}

// Stores only a pointer, so a successful injection builds no name.
void Container::InjectComponent(Injectable& target) const {
    struct Restore {
        const Injectable*& slot;
        const Injectable* saved;
        ~Restore() { slot = saved; }
    } restore{receiverComponent_, std::exchange(receiverComponent_, &target)};
    target.Inject(*this);
}

}  // namespace di
