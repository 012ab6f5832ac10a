#include "engine/fresh_start.h"

#include <algorithm>
#include <exception>

#include "engine/engine.h"

namespace engine {

namespace {

struct Registry {
    std::vector<FreshStart*> declared;
    std::vector<std::function<void()>> oneTime;
};

Registry& R() {
    // Never destroyed: an engine torn down during static destruction still reaches it.
    static auto& registry = *new Registry;
    return registry;
}

template <class F> void Guarded(Engine& engine, const std::string& prefix, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        engine.GetLog().Error(prefix + e.what());
    }
}

}  // namespace

FreshStart::FreshStart(std::string name, std::function<void(Engine&)> step)
    : name_(std::move(name)), step_(std::move(step)) {
    R().declared.push_back(this);
}

FreshStart::~FreshStart() { std::erase(R().declared, this); }

std::vector<std::string> FreshStart::Names() {
    std::vector<std::string> names;
    for (const FreshStart* s : R().declared) names.push_back(s->name_);
    return names;
}

void FreshStart::AddOneTimeStep(std::function<void()> step) {
    R().oneTime.push_back(std::move(step));
}

void FreshStart::EngineEnded(Engine& engine) {
    // Steps added meanwhile belong to the next engine's end.
    auto oneTime = std::move(R().oneTime);
    R().oneTime.clear();
    for (auto& step : oneTime) Guarded(engine, "reset: ", step);
    // By index: a step that makes a state on first use (a function's static) adds to the list.
    for (std::size_t i = 0; i < R().declared.size(); ++i) {
        FreshStart* s = R().declared[i];
        Guarded(engine, "reset " + s->name_ + ": ", [&] { s->step_(engine); });
    }
}

}  // namespace engine
