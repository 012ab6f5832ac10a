// What a new engine starts afresh.
//
// Some state of the system outlives one engine: statics of its classes (the page on show, the
// sound switch, the SDK stand-ins' runtime). A process that runs engines one after another (a
// restarted app, the tests) must start each the way a new process would, so every such state says
// once, beside its definition, how it starts afresh:
//
//   bool soundOn = false;
//   const engine::FreshStart fresh("SoundsManager", [](engine::Engine&) { soundOn = false; });
//
// The declarations form one registry, which every engine walks when it ends, after its scene is
// gone. A step runs at every engine's end, whether or not that engine touched the state, so it
// must be cheap and safe to repeat; it gets the engine that ends, for state kept per engine.
// Declare it at namespace scope after the state it resets, so that at exit it goes first.
//
// Work bound to one engine (a worker thread it started, a frontend's hold on it) is not class
// state: it adds a one-time step with Engine::OnReset, which runs before the registry's.
//
// Threads: main thread only (and static initialisation).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Engine;

class FreshStart {
public:
    FreshStart(std::string name, std::function<void(Engine&)> step);
    ~FreshStart();
    FreshStart(const FreshStart&) = delete;
    FreshStart& operator=(const FreshStart&) = delete;

    const std::string& Name() const { return name_; }

    // The declared states, in the order they joined the registry.
    static std::vector<std::string> Names();
    // The end of `engine`: its one-time steps once, then every declared step, in order. A step
    // that throws is logged in the engine's log and the rest still run.
    static void EngineEnded(Engine& engine);
    // For Engine::OnReset.
    static void AddOneTimeStep(std::function<void()> step);

private:
    std::string name_;
    std::function<void(Engine&)> step_;
};

}  // namespace engine
