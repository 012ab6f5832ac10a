// A simulated engine with a log capture and a recorder of hook calls, shared by the engine tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine::testing {

// Every hook call as "<name>:<hook>", in order.
using Trace = std::vector<std::string>;

// Records the six hooks; each may also run an action, to change the tree from inside a hook.
class HookRecorder : public Component {
public:
    HookRecorder(Trace& trace, std::string name) : trace_(&trace), name_(std::move(name)) {}
    std::function<void()> onCreate, onEnable, onFirstFrame, onUpdate, onDisable, onDestroy;

protected:
    void OnCreate() override { Hook("create", onCreate); }
    void OnEnable() override { Hook("enable", onEnable); }
    void OnFirstFrame() override { Hook("first", onFirstFrame); }
    void OnUpdate() override { Hook("update", onUpdate); }
    void OnDisable() override { Hook("disable", onDisable); }
    void OnDestroy() override { Hook("destroy", onDestroy); }

private:
    void Hook(const char* hook, const std::function<void()>& action) {
        trace_->push_back(name_ + ":" + hook);
        if (action) action();
    }
    Trace* trace_;
    std::string name_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine_(Options()), capture_(engine_.GetLog()) {}
    explicit EngineTest(EngineOptions options)
        : engine_(std::move(options)), capture_(engine_.GetLog()) {}

    static EngineOptions Options() {
        EngineOptions o;
        o.simulated = true;
        return o;
    }

    Scene& scene() { return engine_.GetScene(); }
    SceneObject& Make(const std::string& name, SceneObject* parent = nullptr) {
        return scene().CreateObject(name, parent);
    }
    HookRecorder& Record(SceneObject& object, const std::string& name) {
        return object.AddComponent<HookRecorder>(trace_, name);
    }
    // The trace so far, then cleared.
    Trace Take() { return std::exchange(trace_, {}); }
    // Destroys every object now; fixtures whose own members hooks write to call it first.
    void DestroyAll() {
        while (!scene().Roots().empty()) scene().Destroy(*scene().Roots().back());
    }

    // Before the engine: its teardown runs hooks that still record.
    Trace trace_;
    Engine engine_;
    LogCapture capture_;
};

// A value that counts live instances: catches frames that leak or double-destroy what they hold.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    ~Counted() { --alive; }
};

// A fresh folder under the system temp folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "maroway-engine-XXXXXX").string();
        path_ =
            ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
        if (path_.empty()) ADD_FAILURE() << "cannot create a temporary folder";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace engine::testing
