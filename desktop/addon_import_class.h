// The import class on the native bridge, "com.maroway.AddonImport", for an import panel: files the
// user opened with the app or dropped on its window, imported one after another with progress. Its
// methods and reports are those of platform/native/addon_import_interface.h; texts are printable
// and the lines of a Finished are one per pack as `maroway import` prints it.
// The thread is joined when the engine that started it goes, and by Unregister.
#pragma once

#include "desktop/desktop_settings.h"
#include "platform/native/addon_import_interface.h"

namespace desktop {

inline constexpr const char* kAddonImportClassName = native::addon_import::kClassName;
inline constexpr const char* kAddonImportListener = native::addon_import::kListener;

void RegisterAddonImportClass(const DesktopSettings& settings);
void UnregisterAddonImportClass();

}  // namespace desktop
