// The callback object handed to the native installer plugin. It implements the native interface
// com.mcpe.mcplugin.McPluginCallback; the plugin calls "onSuccess" and "onError"(errorMessage)
// on a thread of its choosing, and each report is carried to the main thread through the
// engine's cross-thread queue before its handler runs. "onSuccess" may carry one string: what
// went wrong without stopping the install (the desktop importer's warnings, one a line).
// "onWaiting" (no arguments) says the install waits for another one into the same games folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/fresh_start.h"
#include "platform/native/bridge.h"
#include "platform/native/plugin_callback_interface.h"

class McPluginCallback : public native::Proxy,
                         public std::enable_shared_from_this<McPluginCallback> {
public:
    static constexpr const char* InterfaceId = native::plugin_callback::kInterface;

    // Made with std::make_shared on the main thread of a running engine.
    McPluginCallback();

    // Both start as handlers that do nothing; replace them before handing the object on.
    std::function<void()> OnOperationSuccess;
    std::function<void(std::string)> OnOperationError;
    // Runs on every success just before OnOperationSuccess, with the success's warnings (empty
    // when there were none). Empty handler: the warnings are dropped.
    std::function<void(std::string)> OnOperationWarnings;
    // The install waits for another install into the same folder. Empty handler: only logged.
    std::function<void()> OnOperationWaiting;

    // Any thread.
    void Invoke(const std::string& method, const native::Args& args) override;
    void onSuccess(std::string warnings = {});
    void onError(std::string errorMessage);
    void onWaiting();

    struct Link;  // the main thread's queue while its engine lives

private:
    std::shared_ptr<Link> link_;
    static std::shared_ptr<Link> currentLink;  // shared by the callbacks of one engine's run
    static const engine::FreshStart freshStart;
};
