// The dependency container: services bound as single instances, resolved by type.
//
//   container.Bind<AppCore>().FromComponentOn(coreObject);   // the AppCore component on that object
//   container.Bind<UIPageController>().FromNew();            // made and owned by the container
//   AppCore& core = container.Resolve<AppCore>();
//
// Every failure is a di::BindingError whose message names the type (and the receiver or scene
// object); a scene that fails here is broken and must not start.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/ref.h"
#include "engine/scene.h"
#include "platform/di/injectable.h"
#include "platform/di/type_name.h"

namespace di {

class BindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Canvas/MainMenu" for messages.
std::string ObjectPath(const engine::SceneObject& object);

class Container {
public:
    template <class T> class Binder {
    public:
        // The component of type T on object, as a single instance. Throws when object has none:
        // "No component <T> on scene object '<path>'".
        void FromComponentOn(engine::SceneObject& object);
        // A T made with its default constructor, owned by the container. If T is Injectable the
        // scene context injects it too, before the scene's components.
        void FromNew();
        // A T made from `value`, owned by the container (a setting the composition root holds).
        void FromValue(T value);
        // An instance owned elsewhere that outlives the container (tests, tools).
        void FromInstance(T& instance);

    private:
        friend class Container;
        explicit Binder(Container& container) : container_(container) {}
        void Own(std::shared_ptr<T> owned);
        Container& container_;
    };

    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Binding a type twice throws: "<T> is already bound".
    template <class T> Binder<T> Bind() {
        static_assert(!std::is_reference_v<T> && !std::is_const_v<T>, "bind the plain type");
        return Binder<T>(*this);
    }

    // The bound instance. Throws "No binding for <T> needed by <receiver>" (the receiver is the one
    // being injected, see InjectInto), or "Bound component <T> on '<path>' was destroyed".
    template <class T> T& Resolve() const { return *static_cast<T*>(Find(typeid(T))); }
    template <class T> bool HasBinding() const { return bindings_.count(typeid(T)) != 0; }

    // Calls target.Inject(*this) with receiver named in messages of failed lookups.
    void InjectInto(Injectable& target, std::string receiver) const;
    // Container-made objects that want injection, in binding order.
    const std::vector<std::pair<Injectable*, std::string>>& OwnedInjectables() const {
        return ownedInjectables_;
    }

private:
    friend class SceneContext;
    // A scene component being injected; its name for messages is built only when a lookup fails.
    void InjectComponent(Injectable& target) const;
    std::string ReceiverName() const;

    struct Binding {
        void* instance = nullptr;
        engine::Ref<engine::Component> component;  // watched for component bindings
        bool isComponent = false;
        std::string where;            // "on 'Core'" for messages
        std::shared_ptr<void> owned;  // container-made instances
    };
    void Add(std::type_index type, const std::string& typeName, Binding binding);
    void* Find(const std::type_info& type) const;

    std::unordered_map<std::type_index, Binding> bindings_;
    std::vector<std::pair<Injectable*, std::string>> ownedInjectables_;
    mutable std::string receiver_ = "(direct call)";
    mutable const Injectable* receiverComponent_ = nullptr;  // named lazily when set
};

template <class T> void Container::Binder<T>::FromComponentOn(engine::SceneObject& object) {
    static_assert(std::is_base_of_v<engine::Component, T>,
                  "FromComponentOn needs a component type");
    T* component = object.GetComponent<T>();
    if (!component)
        throw BindingError("No component " + TypeName<T>() + " on scene object '" +
                           ObjectPath(object) + "'");
    Binding b;
    b.instance = component;
    b.component = engine::Ref<engine::Component>(component);
    b.isComponent = true;
    b.where = "on '" + ObjectPath(object) + "'";
    container_.Add(typeid(T), TypeName<T>(), std::move(b));
}

template <class T> void Container::Binder<T>::FromNew() {
    static_assert(std::is_default_constructible_v<T>, "FromNew needs a default constructor");
    Own(std::make_shared<T>());
}

template <class T> void Container::Binder<T>::FromValue(T value) {
    Own(std::make_shared<T>(std::move(value)));
}

template <class T> void Container::Binder<T>::Own(std::shared_ptr<T> owned) {
    Binding b;
    b.instance = owned.get();
    b.where = "made by the container";
    b.owned = owned;
    container_.Add(typeid(T), TypeName<T>(), std::move(b));
    if constexpr (std::is_base_of_v<Injectable, T>)
        container_.ownedInjectables_.emplace_back(owned.get(),
                                                  TypeName<T>() + " (made by the container)");
}

template <class T> void Container::Binder<T>::FromInstance(T& instance) {
    Binding b;
    b.instance = &instance;
    b.where = "given instance";
    container_.Add(typeid(T), TypeName<T>(), std::move(b));
}

}  // namespace di
