// The desktop's "native side": registers the installer plugin class
// "com.mcpe.mcplugin.PluginMinecraft" and the content opener class on the native bridge.
//
// "ApplyMod" imports on a worker thread and reports "onSuccess" or "onError" (errorMessage) to
// the callback proxy registered last, from that thread. The worker belongs to the engine that
// was running when it started: it is stopped and joined when that engine goes (and by
// UnregisterNativeClasses), so no report reaches a proxy of an engine that is gone.
#pragma once

#include "desktop/desktop_settings.h"

namespace desktop {

inline constexpr const char* kPluginClassName = "com.mcpe.mcplugin.PluginMinecraft";
inline constexpr const char* kPluginCallbackInterface = "com.mcpe.mcplugin.McPluginCallback";

// Registers both classes (again: replaces an earlier registration). Call at start-up.
void RegisterNativeClasses(const DesktopSettings& settings);
// Unregisters them and joins the import worker; a running import is cancelled and reported.
void UnregisterNativeClasses();

}  // namespace desktop
