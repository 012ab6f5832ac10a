// What one desktop service puts on the native bridge and takes off again.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/native/bridge.h"

namespace desktop {

// The classes one service registered, so that its Unregister takes away exactly those: called
// twice, or before anything was registered, it does nothing. Main thread, as registration is.
class ClassRegistration {
public:
    void Register(const std::string& className, native::ClassDefinition definition);
    void UnregisterAll();

private:
    std::vector<std::string> names_;
};

// A static method `method`(proxy) that keeps the proxy in `slot` under `mutex` (none clears it) and
// refuses, with a NativeError, a proxy of an interface other than `interfaceName`. `role` names the
// proxy in that error ("listener"). Workers read `slot` under the same mutex when they report.
std::function<native::Value(const native::Args&)> ProxySetter(const char* method, const char* role,
                                                              std::string interfaceName,
                                                              std::mutex& mutex,
                                                              std::shared_ptr<native::Proxy>& slot);

}  // namespace desktop
