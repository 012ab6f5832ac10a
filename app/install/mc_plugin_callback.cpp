#include "app/install/mc_plugin_callback.h"

#include <cstdio>
#include <mutex>

#include "engine/engine.h"
#include "platform/native/report.h"

// The engine's main-thread queue as seen from native threads: cut when the engine goes, so a
// late report from a worker never posts into a destroyed queue.
struct McPluginCallback::Link {
    std::mutex mutex;
    engine::CrossThreadQueue* queue = nullptr;
};

namespace {
template <class... F> struct Overloaded : F... { using F::operator()...; };
}  // namespace

std::shared_ptr<McPluginCallback::Link> McPluginCallback::currentLink;
const engine::FreshStart McPluginCallback::freshStart("McPluginCallback", [](engine::Engine&) {
    if (!currentLink) return;
    {
        std::lock_guard lock(currentLink->mutex);
        currentLink->queue = nullptr;
    }
    currentLink.reset();
});

McPluginCallback::McPluginCallback() : native::Proxy(InterfaceId) {
    if (!currentLink) {
        currentLink = std::make_shared<Link>();
        currentLink->queue = &engine::Engine::Current().MainThreadQueue();
    }
    link_ = currentLink;
}

void McPluginCallback::Invoke(const std::string& method, const native::Args& args) {
    namespace reports = native::plugin_callback;
    // Other methods of the interface are not implemented, as on the native side.
    native::Dispatch<reports::Success, reports::Error, reports::Waiting>(
        method, args,
        Overloaded{[this](const reports::Success& r) { onSuccess(r.warnings); },
                   [this](const reports::Error& r) { onError(r.errorMessage); },
                   [this](const reports::Waiting&) { onWaiting(); }});
}

namespace {

void PostToMain(McPluginCallback::Link& link, const char* what, std::function<void()> action) {
    std::lock_guard lock(link.mutex);
    if (!link.queue) {
        // The engine is gone: there is no main thread left to run the handler on.
        std::fprintf(stderr, "McPluginCallback: %s reported after shutdown, dropped\n", what);
        return;
    }
    link.queue->Post(std::move(action));
}

// Runs a handler at the engine's hook boundary, so a throwing handler is logged like any other.
void RunHandler(const char* where, const std::function<void()>& fn) {
    if (auto* engine = engine::Engine::CurrentOrNull()) engine->GetScene().Guard(where, fn);
}

}  // namespace

void McPluginCallback::onSuccess(std::string warnings) {
    PostToMain(*link_, "onSuccess", [self = shared_from_this(), warnings = std::move(warnings)] {
        RunHandler("McPluginCallback.onSuccess", [&] {
            if (self->OnOperationWarnings) self->OnOperationWarnings(warnings);
            if (self->OnOperationSuccess)
                self->OnOperationSuccess();
            else
                engine::LogInfo("McPluginCallback: no handler for onSuccess");
        });
    });
}

void McPluginCallback::onError(std::string errorMessage) {
    PostToMain(*link_, "onError", [self = shared_from_this(), msg = std::move(errorMessage)] {
        RunHandler("McPluginCallback.onError", [&] {
            if (self->OnOperationError)
                self->OnOperationError(msg);
            else
                engine::LogInfo("McPluginCallback: no handler for onError: " + msg);
        });
    });
}

void McPluginCallback::onWaiting() {
    PostToMain(*link_, "onWaiting", [self = shared_from_this()] {
        RunHandler("McPluginCallback.onWaiting", [&] {
            engine::LogInfo("Install: waiting for another install into the games folder to end");
            if (self->OnOperationWaiting) self->OnOperationWaiting();
        });
    });
}
