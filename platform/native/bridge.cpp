/*
 * Holds the process-wide registry of native classes and carries out calls made to them by name.
 * New and CallStatic follow one path: record the call on the current engine, copy the function out
 * of the registry under the lock, release the lock, then run the copy with its exceptions turned
 * into NativeError. StaticMethod hands out the bare function instead, for callers that skip the
 * recording and wrapping. The typed argument readers serve the native methods, and Describe
 * supplies the text for both the recordings and the error messages.
 */
#include "platform/native/bridge.h"

#include <mutex>

#include "engine/engine.h"

namespace native {
namespace {

// Guards each use of Registry(). Being made on first use, it also works for a class registered
// from another file's static initialiser.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ClassDefinition>& Registry() {
    // Never destroyed: native objects released during static destruction still reach it.
    static auto& classes = *new std::map<std::string, ClassDefinition>;
    return classes;
}

// Called before the lookup, so a call that then fails for a missing class or method is recorded as
// well. Without a current engine nothing is recorded.
void Record(const std::string& className, const std::string& method, const Args& args) {
    if (auto* engine = engine::Engine::CurrentOrNull())
        engine->Observe("native", className + "." + method + "(" + Bridge::Describe(args) + ")");
}

// Runs a native method and turns whatever it throws into a NativeError that names the call.
template <class F> auto RunNative(const std::string& className, const std::string& method, F&& fn) {
    try {
        return fn();
    } catch (const NativeError&) {
        // Has to precede the std::exception handler, which would catch NativeError too. Passing it
        // on unchanged keeps the message of an inner bridge call or argument check from gaining a
        // second prefix.
        throw;
    } catch (const std::exception& e) {
        throw NativeError(className + "." + method + ": " + e.what());
    } catch (...) {
        throw NativeError(className + "." + method + ": unknown native exception");
    }
}

// Positions count from 0: asking for argument 1 when one was given yields "argument 1 should be a
// string, missing (1 given)". As it never returns, the readers below need no value after calling
// it.
[[noreturn]] void ArgMismatch(const char* method, std::size_t i, const char* expected,
                              const Args& args) {
    throw NativeError(std::string(method) + ": argument " + std::to_string(i) + " should be " +
                      expected +
                      (i < args.size() ? ", got " + Bridge::Describe(args[i])
                                       : ", missing (" + std::to_string(args.size()) + " given)"));
}

}  // namespace

// The handle holds just the name, so each call looks the class up afresh: it sees a definition
// registered later, and throws once the class is unregistered.
Value ClassHandle::CallStatic(const std::string& method, const Args& args) const {
    return Bridge::CallStatic(className_, method, args);
}

void Bridge::RegisterClass(const std::string& className, ClassDefinition definition) {
    std::lock_guard lock(RegistryMutex());
    // Replaces the whole definition; static methods of an earlier one are not merged in.
    Registry()[className] = std::move(definition);
}

void Bridge::UnregisterClass(const std::string& className) {
    std::lock_guard lock(RegistryMutex());
    // A call already running is unaffected, since it works on its own copy of the function. An
    // unknown name is ignored.
    Registry().erase(className);
}

bool Bridge::HasClass(const std::string& className) {
    std::lock_guard lock(RegistryMutex());
    return Registry().contains(className);
}

ClassHandle Bridge::FindClass(const std::string& className) {
    if (!HasClass(className)) throw NativeError("class not found: " + className);
    return ClassHandle(className);
}

std::shared_ptr<Object> Bridge::New(const std::string& className, const Args& args) {
    Record(className, "<init>", args);
    std::function<std::shared_ptr<Object>(const Args&)> constructor;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(className);
        if (it == Registry().end()) throw NativeError("class not found: " + className);
        // Copied, not referenced: once the lock is released, another thread may replace or erase
        // the definition.
        constructor = it->second.constructor;
    }
    if (!constructor) throw NativeError(className + ".<init>: the class has no constructor");
    // Called outside the lock: a native method may reach the bridge itself.
    auto object = RunNative(className, "<init>", [&] { return constructor(args); });
    // A null result counts as a failure, so callers of New need no null check.
    if (!object) throw NativeError(className + ".<init>: the constructor made no object");
    return object;
}

Value Bridge::CallStatic(const std::string& className, const std::string& method,
                         const Args& args) {
    Record(className, method, args);
    std::function<Value(const Args&)> fn;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(className);
        if (it == Registry().end())
            throw NativeError("class not found: " + className + " (calling " + method + ")");
        auto m = it->second.staticMethods.find(method);
        // A method registered with an empty function is reported as missing.
        if (m == it->second.staticMethods.end() || !m->second)
            throw NativeError("method not found: " + className + "." + method);
        fn = m->second;
    }
    // The lock is released by now. The mutex is not recursive, so a native method that used the
    // bridge while it was held would deadlock.
    return RunNative(className, method, [&] { return fn(args); });
}

std::function<Value(const Args&)> Bridge::StaticMethod(const std::string& className,
                                                       const std::string& method) {
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(className);
    if (it == Registry().end()) return {};
    auto m = it->second.staticMethods.find(method);
    // Returns a copy, which stays callable after the class is unregistered. Callers must test it
    // first, as calling an empty function throws std::bad_function_call.
    return m == it->second.staticMethods.end() ? nullptr : m->second;
}

std::shared_ptr<Object> Bridge::CurrentActivity() {
    // One activity for the life of the process, as the device has.
    static const std::shared_ptr<Object> activity =
        std::make_shared<Object>("android.app.Activity");
    return activity;
}

// The reference points into args, so it must not outlive them.
const std::string& Bridge::StringArg(const Args& args, std::size_t i, const char* method) {
    if (i < args.size())
        if (auto* s = std::get_if<std::string>(&args[i])) return *s;
    ArgMismatch(method, i, "a string", args);
}

// No conversions are made: an integer 1 is a mismatch, not true.
bool Bridge::BoolArg(const Args& args, std::size_t i, const char* method) {
    if (i < args.size())
        if (auto* b = std::get_if<bool>(&args[i])) return *b;
    ArgMismatch(method, i, "a bool", args);
}

// A null proxy is a mismatch too, reported as "got null". The returned pointer shares ownership,
// so a native method can keep a listener after the call's arguments are gone.
std::shared_ptr<Proxy> Bridge::ProxyArg(const Args& args, std::size_t i, const char* method) {
    if (i < args.size())
        if (auto* p = std::get_if<std::shared_ptr<Proxy>>(&args[i]); p && *p) return *p;
    ArgMismatch(method, i, "a callback object", args);
}

std::shared_ptr<Object> Bridge::ObjectArg(const Args& args, std::size_t i, const char* method) {
    if (i < args.size())
        if (auto* o = std::get_if<std::shared_ptr<Object>>(&args[i]); o && *o) return *o;
    ArgMismatch(method, i, "an object", args);
}

// A method that returns nothing gives an empty Value, so the message then ends in "got null".
bool Bridge::ToBool(const Value& value, const std::string& what) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    throw NativeError(what + ": expected a bool result, got " + Describe(value));
}

std::string Bridge::Describe(const Value& value) {
    // One overload per alternative of Value; a new alternative needs its own here.
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(const std::string& s) const {
            std::string out = "\"";
            for (char c : s) {
                // Escaping keeps the end of a string recognisable: a"b is written as "a\"b".
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out + "\"";
        }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(long long n) const { return std::to_string(n); }
        std::string operator()(const std::shared_ptr<Object>& o) const {
            return o ? "<" + o->ClassName() + ">" : "null";
        }
        std::string operator()(const std::shared_ptr<Proxy>& p) const {
            return p ? "<" + p->InterfaceName() + ">" : "null";
        }
        std::string operator()(const StringList& list) const {
            std::string out = "[";
            // Each element goes through the string overload, so a comma inside an element stays
            // within its quotes and cannot pass for a separator.
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + (*this)(list[i]);
            return out + "]";
        }
    };
    return std::visit(Visitor{}, value);
}

// Adds no brackets of its own: a string a and true give "a", true, and no arguments give an empty
// text. Record puts the parentheses around it.
std::string Bridge::Describe(const Args& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += Describe(args[i]);
    }
    return out;
}

}  // namespace native
