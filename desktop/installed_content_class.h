// The installed-content class on the native bridge, "com.maroway.InstalledContent", through which
// the app's My add-ons page reads and changes the games folder. Its methods and reports are those
// of platform/native/installed_content_interface.h.
// The worker is joined when the engine that started it goes, and by Unregister.
#pragma once

#include "desktop/desktop_settings.h"
#include "desktop/pack_manifest.h"
#include "platform/native/installed_content_interface.h"

namespace desktop {

inline constexpr const char* kInstalledContentClassName = native::installed_content::kClassName;
inline constexpr const char* kInstalledContentListener = native::installed_content::kListener;

void RegisterInstalledContentClass(const DesktopSettings& settings);
void UnregisterInstalledContentClass();

// The key a kind goes by on the bridge and in `maroway list --json`.
const char* KindKey(PackKind kind);

}  // namespace desktop
