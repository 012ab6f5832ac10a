// The desktop's "native side": registers the installer plugin class
// "com.mcpe.mcplugin.PluginMinecraft" and the content opener class on the native bridge.
//
// "ApplyMod" imports on a worker thread and reports "onSuccess" or "onError" (errorMessage) to
// the callback proxy registered last, from that thread. An error message starts with its cause in
// brackets, then the importer's text: "[no-space] ...", with one of addon-unreadable, no-space,
// no-permission, refused, games-folder-missing (app/install/install_failure.h reads them); after
// games-folder-missing comes the folder that was looked for instead of the text. A
// success that came with the importer's warnings (an old copy of a pack that could not be removed,
// and where it is) carries them as one string argument of "onSuccess", one a line; a plain success
// has no argument. The importer has logged both, so the app shows them and does not log them again.
//
// The content opener's "OpenContent"(context, path) hands the file to the app that handles its type
// and returns that app's name; when this app (its importer entry) or no app handles the type it
// starts nothing and returns "", and the caller installs the file itself. "FindHandler"(context,
// path) tells the same without opening anything. "com.maroway.AddonCheck" has "Check"(path): why
// the importer would refuse the file, "" when it would take it. The worker belongs to the engine that
// was running when it started: it is stopped and joined when that engine goes (and by
// UnregisterNativeClasses), so no report reaches a proxy of an engine that is gone.
#pragma once

#include <filesystem>
#include <string>

#include "desktop/addon_importer.h"
#include "desktop/desktop_settings.h"
#include "platform/native/plugin_callback_interface.h"

namespace desktop {

inline constexpr const char* kPluginClassName = "com.mcpe.mcplugin.PluginMinecraft";
inline constexpr const char* kPluginCallbackInterface = native::plugin_callback::kInterface;
inline constexpr const char* kAddonCheckClassName = "com.maroway.AddonCheck";

// Registers both classes (again: replaces an earlier registration). Call at start-up.
void RegisterNativeClasses(const DesktopSettings& settings);
// Unregisters them and joins the import worker; a running import is cancelled and reported.
void UnregisterNativeClasses();

// The cause tag of a failed import into `games` ("no-space", ...), as "onError" carries it.
std::string ImportFailureTag(const ImportResult& result, const std::filesystem::path& games);

}  // namespace desktop
