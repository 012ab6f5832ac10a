/*
 * Checks the bridge that routes calls by class and method name to registered C++ functions.
 * Registration is process-wide, so the fixture adds its test class before each test and removes it
 * afterwards, and tests that add further classes remove them themselves. Failures arrive as a
 * NativeError whose exact text is compared. The remaining tests cover how arguments are written
 * out, how calls are reported to an engine's observers, and registration from several threads.
 */
#include "platform/native/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/engine.h"

namespace {

using native::Args;
using native::Bridge;
using native::NativeError;
using native::Value;

// Turns a missing exception into a text that matches no expected message, so it shows up in the
// comparison. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const NativeError& e) {
        return e.what();
    }
    return "(no error)";
}

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        native::ClassDefinition c;
        c.constructor = [](const Args&) {
            return std::make_shared<native::Object>("test.Greeter");
        };
        c.staticMethods["Greet"] = [](const Args& a) -> Value {
            return "hello " + Bridge::StringArg(a, 0, "Greet");
        };
        c.staticMethods["Negate"] = [](const Args& a) -> Value {
            return !Bridge::BoolArg(a, 0, "Negate");
        };
        // Without the stated return type, a body that only throws would be deduced as returning
        // void.
        c.staticMethods["Fail"] = [](const Args&) -> Value {
            throw std::runtime_error("disk full");
        };
        Bridge::RegisterClass("test.Greeter", std::move(c));
    }
    void TearDown() override { Bridge::UnregisterClass("test.Greeter"); }
};

TEST_F(BridgeTest, CallsReachRegisteredMethodsWithTheirArgumentsAndResults) {
    // A bare literal would be a const char*, so the string is built explicitly to select the
    // string form of Value.
    EXPECT_EQ(
        std::get<std::string>(Bridge::CallStatic("test.Greeter", "Greet", {std::string("you")})),
        "hello you");
    EXPECT_FALSE(Bridge::ToBool(Bridge::CallStatic("test.Greeter", "Negate", {true}), "Negate"));
    auto object = Bridge::New("test.Greeter");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->ClassName(), "test.Greeter");
    EXPECT_EQ(Bridge::FindClass("test.Greeter").CallStatic("Negate", {false}), Value{true});
}

TEST_F(BridgeTest, FailuresRaiseANativeErrorNamingTheClassAndMethod) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    // The prefix depends on where the failure arises. A plain exception from the method body gets
    // class and method in front, as in "test.Greeter.Fail: disk full", while an argument error
    // keeps the text made by the argument helper, which names only the method.
    const std::vector<Case> cases{
        {"missing class", [] { Bridge::CallStatic("test.Absent", "Run"); },
         "class not found: test.Absent (calling Run)"},
        {"missing method", [] { Bridge::CallStatic("test.Greeter", "Wave"); },
         "method not found: test.Greeter.Wave"},
        {"error inside", [] { Bridge::CallStatic("test.Greeter", "Fail"); },
         "test.Greeter.Fail: disk full"},
        {"wrong argument type", [] { Bridge::CallStatic("test.Greeter", "Greet", {true}); },
         "Greet: argument 0 should be a string, got true"},
        {"missing argument", [] { Bridge::CallStatic("test.Greeter", "Negate"); },
         "Negate: argument 0 should be a bool, missing (0 given)"},
        {"result not a bool",
         [] {
             // The call itself succeeds and returns "hello x"; it is the conversion of that result
             // that raises the error.
             Bridge::ToBool(Bridge::CallStatic("test.Greeter", "Greet", {std::string("x")}),
                            "Greet");
         },
         "Greet: expected a bool result, got \"hello x\""},
        {"new of a missing class", [] { Bridge::New("test.Absent"); },
         "class not found: test.Absent"},
        {"find of a missing class", [] { Bridge::FindClass("test.Absent"); },
         "class not found: test.Absent"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message) << c.what;
}

// With no method to name, the message uses <init> in its place. The fixture's TearDown knows only
// test.Greeter, so this class is unregistered by hand.
TEST_F(BridgeTest, AClassWithoutConstructorCannotBeInstantiated) {
    native::ClassDefinition statics;
    statics.staticMethods["Run"] = [](const Args&) { return Value{}; };
    Bridge::RegisterClass("test.Statics", std::move(statics));
    EXPECT_EQ(ErrorOf([] { Bridge::New("test.Statics"); }),
              "test.Statics.<init>: the class has no constructor");
    Bridge::UnregisterClass("test.Statics");
    EXPECT_FALSE(Bridge::HasClass("test.Statics"));
}

TEST(BridgeActivity, IsOneActivityForTheProcess) {
    auto a = Bridge::CurrentActivity();
    EXPECT_EQ(a->ClassName(), "android.app.Activity");
    EXPECT_EQ(a, Bridge::CurrentActivity());
}

struct Recorder : native::Proxy {
    Recorder() : native::Proxy("test.Listener") {}
    // Remembers only the latest method name; the describe test uses just the class name given to
    // Proxy.
    void Invoke(const std::string& method, const Args&) override { last = method; }
    std::string last;
};

TEST(BridgeDescribe, TranscriptFormOfArguments) {
    auto proxy = std::make_shared<Recorder>();
    // One value of each kind: quotes inside a string are escaped, objects and proxies appear as
    // their class name in angle brackets, and an empty Value is written as null. The proxy is cast
    // to its base pointer so that it is stored as a Proxy.
    Args args{std::string("a \"quoted\" path"),      true,   42LL, Bridge::CurrentActivity(),
              std::shared_ptr<native::Proxy>(proxy), Value{}};
    EXPECT_EQ(Bridge::Describe(args),
              "\"a \\\"quoted\\\" path\", true, 42, <android.app.Activity>, <test.Listener>, null");
}

TEST_F(BridgeTest, EachCallIsRecordedOnTheRunningEngine) {
    engine::Engine engine{engine::EngineOptions{}};
    std::vector<std::string> seen;
    // Observers receive other kinds of observation too, so only the native ones are kept.
    engine.AddObserver([&](const engine::Observation& o) {
        if (o.kind == "native") seen.push_back(o.detail);
    });
    Bridge::CallStatic("test.Greeter", "Greet", {std::string("you")});
    // Wave does not exist, yet it is expected in the list: a call is recorded even when it fails.
    // ErrorOf is used here only to absorb the exception.
    ErrorOf([] { Bridge::CallStatic("test.Greeter", "Wave"); });
    EXPECT_EQ(seen,
              (std::vector<std::string>{"test.Greeter.Greet(\"you\")", "test.Greeter.Wave()"}));
}

TEST(BridgeRegistry, RegistrationFromSeveralThreadsIsSafe) {
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    // Every name contains the thread and loop numbers, so threads never share a class and compete
    // only for the registry itself. t is captured by value because the loop goes on changing it
    // while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &found] {
            for (int i = 0; i < 200; ++i) {
                const std::string name = "test.T" + std::to_string(t) + "." + std::to_string(i);
                native::ClassDefinition d;
                d.staticMethods["Id"] = [i](const Args&) {
                    return Value{static_cast<long long>(i)};
                };
                Bridge::RegisterClass(name, std::move(d));
                // Adds 1 when the call returns this round's own number, so 4 threads of 200 rounds
                // give 800. A failed lookup would throw out of the thread and end the whole
                // process instead of lowering the count.
                found += std::get<long long>(Bridge::CallStatic(name, "Id")) == i;
                Bridge::UnregisterClass(name);
            }
        });
    // Needed before found is read, and also because destroying a thread that is still joinable
    // terminates the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(found, 800);
}

}  // namespace
