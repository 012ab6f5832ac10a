// The import class on the native bridge, "com.maroway.AddonImport", for an import panel: files the
// user opened with the app or dropped on its window, imported one after another with progress.
//   "SetListener"(proxy of com.maroway.AddonImportListener)
//   "Import"(path)     queued behind the files before it; the save name comes from the file
//   "TakeOpenedFiles"() the files the app was opened with, as a list of paths, once
// The listener hears, from the import thread: "onStarted"(path), "onProgress"(path, done, total)
// in bytes (at most every 50 ms while unpacking, and at 100 %), for each pack installed
// "onPack"(path, kind, name, version, replaced, previousVersion) (kind as KindKey says; names
// printable), and "onFinished"(path, ok, lines): one line per pack as `maroway import` prints it,
// or the importer's reason for refusing the file.
// The thread is joined when the engine that started it goes, and by Unregister.
#pragma once

#include "desktop/desktop_settings.h"

namespace desktop {

inline constexpr const char* kAddonImportClassName = "com.maroway.AddonImport";
inline constexpr const char* kAddonImportListener = "com.maroway.AddonImportListener";

void RegisterAddonImportClass(const DesktopSettings& settings);
void UnregisterAddonImportClass();

}  // namespace desktop
