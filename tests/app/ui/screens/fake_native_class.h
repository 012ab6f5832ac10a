// A native class as a screen test plays it: registered for the test's lifetime, it keeps the
// listener the app gives it and reports to it from a thread of its own, as the real classes do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/native/bridge.h"
#include "platform/native/report.h"

namespace screens_test {

class FakeNativeClass {
public:
    FakeNativeClass() = default;
    FakeNativeClass(const FakeNativeClass&) = delete;
    FakeNativeClass& operator=(const FakeNativeClass&) = delete;
    ~FakeNativeClass() {
        if (!name_.empty()) native::Bridge::UnregisterClass(name_);
    }

    std::shared_ptr<native::Proxy> listener;

    void Report(const std::string& method, native::Args args) {
        auto to = listener;
        ASSERT_TRUE(to) << "the app never set a listener on " << name_;
        std::thread([&] { to->Invoke(method, args); }).join();
    }
    // A report as the native side defines it.
    template <class R> void Report(const R& report) { Report(R::kMethod, native::ToArgs(report)); }

protected:
    // Called from the fake's constructor; adds SetListener to the fake's own methods.
    void Register(std::string name, native::ClassDefinition methods) {
        methods.staticMethods["SetListener"] = [this](const native::Args& a) {
            listener = native::Bridge::ProxyArg(a, 0, "SetListener");
            return native::Value{};
        };
        name_ = std::move(name);
        native::Bridge::RegisterClass(name_, std::move(methods));
    }

private:
    std::string name_;
};

}  // namespace screens_test
