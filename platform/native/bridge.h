// The native bridge: classes reached by name, static methods called by name with string, bool,
// integer, string list and object arguments, and proxies that implement a native interface by name and receive
// its calls by method name. On the desktop the "native side" is ours (desktop/ registers the
// classes), but callers only ever see names, as they would across a real language boundary.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace native {

class Object;
class Proxy;

// A list of strings crossing the bridge whole (as an array would): never joined into one text.
using StringList = std::vector<std::string>;

// A value crossing the bridge.
using Value = std::variant<std::monostate, std::string, bool, long long, std::shared_ptr<Object>,
                           std::shared_ptr<Proxy>, StringList>;
using Args = std::vector<Value>;

// Raised by a call of a missing class or method, or by an error inside a native method. Callers
// do not catch it: it reaches the engine's hook boundary, which logs it.
class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An object living on the native side (an instance of a registered class, or the activity).
class Object {
public:
    explicit Object(std::string className) : className_(std::move(className)) {}
    virtual ~Object() = default;
    const std::string& ClassName() const { return className_; }

private:
    std::string className_;
};

// Implements the native interface `interfaceName`; the native side calls Invoke with a method
// name and arguments, on any thread.
class Proxy {
public:
    explicit Proxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}
    virtual ~Proxy() = default;
    const std::string& InterfaceName() const { return interfaceName_; }
    // Unknown methods are ignored by default, as an interface's unimplemented methods would be.
    virtual void Invoke(const std::string& method, const Args& args) = 0;

private:
    std::string interfaceName_;
};

// A handle to a registered class, looked up once (Bridge::FindClass) and kept.
class ClassHandle {
public:
    explicit ClassHandle(std::string className) : className_(std::move(className)) {}
    const std::string& Name() const { return className_; }
    Value CallStatic(const std::string& method, const Args& args = {}) const;

private:
    std::string className_;
};

struct ClassDefinition {
    // Makes an instance; absent for classes used through static methods only.
    std::function<std::shared_ptr<Object>(const Args&)> constructor;
    std::map<std::string, std::function<Value(const Args&)>> staticMethods;
};

// Registry of native classes. Registration and lookup are guarded by a lock; calls are made from
// the main thread (each is recorded on the current engine as an observation "native").
class Bridge {
public:
    static void RegisterClass(const std::string& className, ClassDefinition definition);
    static void UnregisterClass(const std::string& className);
    static bool HasClass(const std::string& className);
    // Throws NativeError when the class is not registered.
    static ClassHandle FindClass(const std::string& className);

    // Throws NativeError when the class or method is missing or the method throws.
    static std::shared_ptr<Object> New(const std::string& className, const Args& args = {});
    static Value CallStatic(const std::string& className, const std::string& method,
                            const Args& args = {});
    // A static method itself, for calls made off the main thread (not recorded, errors not
    // wrapped); empty when the class or method is missing.
    static std::function<Value(const Args&)> StaticMethod(const std::string& className,
                                                          const std::string& method);

    // The activity object handed to native calls that want a context.
    static std::shared_ptr<Object> CurrentActivity();

    // Typed argument access for native method implementations; throws NativeError naming the
    // method and position on a mismatch.
    static const std::string& StringArg(const Args& args, std::size_t i, const char* method);
    static bool BoolArg(const Args& args, std::size_t i, const char* method);
    static std::shared_ptr<Proxy> ProxyArg(const Args& args, std::size_t i, const char* method);
    static std::shared_ptr<Object> ObjectArg(const Args& args, std::size_t i, const char* method);

    // A result read as a bool; throws NativeError naming `what` when it is not one.
    static bool ToBool(const Value& value, const std::string& what);
    // Text form for transcripts: strings quoted (lists as ["a", "b"]), objects and proxies by
    // class / interface name.
    static std::string Describe(const Value& value);
    static std::string Describe(const Args& args);
};

}  // namespace native
