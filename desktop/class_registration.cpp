/*
 * Records class names as they go onto the native bridge for later removal, and builds setters that
 * replace a shared proxy under the caller's mutex.
 */
#include "desktop/class_registration.h"

namespace desktop {

void ClassRegistration::Register(const std::string& className, native::ClassDefinition definition) {
    native::Bridge::RegisterClass(className, std::move(definition));
    // Recorded after the bridge call, so a registration that throws leaves no name behind.
    names_.push_back(className);
}

void ClassRegistration::UnregisterAll() {
    for (const auto& name : names_) native::Bridge::UnregisterClass(name);
    names_.clear();
}

std::function<native::Value(const native::Args&)> ProxySetter(
    const char* method, const char* role, std::string interfaceName, std::mutex& mutex,
    std::shared_ptr<native::Proxy>& slot) {
    // The mutex, slot and both C strings are not copied, so they must outlive the returned
    // function.
    return [method, role, interfaceName = std::move(interfaceName), &mutex,
            &slot](const native::Args& args) {
        auto proxy = native::Bridge::ProxyArg(args, 0, method);
        // Throwing here, before the slot is touched, keeps the previous proxy in place.
        if (proxy && proxy->InterfaceName() != interfaceName) {
            throw native::NativeError(std::string(method) + ": the " + role + " implements " +
                                      proxy->InterfaceName() + ", not " + interfaceName);
        }
        std::lock_guard lock(mutex);
        slot = std::move(proxy);
        return native::Value{};
    };
}

}  // namespace desktop
