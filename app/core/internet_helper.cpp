/*
 * Tells whether a web address can be read, polling one request per frame from a scheduler job. The
 * helper component is made on demand and remembered in a file-wide reference. The job uses no
 * member of it and looks the address up anew on each run.
 */
#include "app/core/internet_helper.h"

#include <memory>

#include "engine/engine.h"
#include "engine/fresh_start.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "platform/di/scene_context.h"

namespace {

engine::Ref<InternetHelper> instance;
// Forgets the old helper, so a restarted app makes its own in Instance().
const engine::FreshStart freshStart("InternetHelper", [](engine::Engine&) { instance = nullptr; });

}  // namespace

InternetHelper& InternetHelper::Instance() {
    if (InternetHelper* existing = instance.Get()) return *existing;
    engine::SceneObject& object =
        engine::Engine::Current().GetScene().CreateObject("InternetHelper");
    object.KeepAcrossScenes();
    InternetHelper& helper = object.AddComponent<InternetHelper>();
    instance = &helper;
    return helper;
}

const std::string& InternetHelper::ProbeAddress() {
    static const Settings defaults;
    const auto* bound = di::SceneContext::FindService<Settings>(engine::Engine::Current());
    // Gives a reference into the bound or the static settings, not into a temporary copy.
    return (bound ? *bound : defaults).probeAddress;
}

engine::Job InternetHelper::CheckInternetConnection(std::function<void(bool)> result) {
    return engine::Job::Make(CheckConnectionInternal(std::move(result))).Start();
}

// Takes the callback by value, since the routine goes on after the starting call has returned.
engine::Routine InternetHelper::CheckConnectionInternal(std::function<void(bool)> result) {
    const std::string address = ProbeAddress();
    if (!engine::IsHttpUrl(address)) {
        engine::LogError(
            "Connectivity probe address is not an http or https address; set another -> " +
            address);
        if (result) result(false);
        co_return;
    }
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::Get(address);
    request->Send();
    while (!request->IsDone()) co_await engine::NextFrame{};
    const bool connected = request->GetResult() == engine::WebRequest::Result::Success;
    if (result) result(connected);
}
