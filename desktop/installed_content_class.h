// The installed-content class on the native bridge, "com.maroway.InstalledContent", through which
// the app's My add-ons page reads and changes the games folder:
//   "SetListener"(proxy of com.maroway.InstalledContentListener)
//   "List"(languages)  languages: comma-separated .lang names tried first ("pt_BR"); a new List
//                      stops one still running
//   "Remove"(folder)   folder as "resource_packs/Caves"
//   "State"(archive)   how an add-on file stands against what is installed
//   "Use"(folder)      which worlds have which packs on; folder (may be empty) names a pack whose
//                      needs are told first
//   "Switch"(folder, world, on)  a pack on or off in a world (its folder under minecraftWorlds),
//                      or for every world when world is empty
// Work runs on a thread of its own, one request after another; the listener hears, from that
// thread: "onEntry"(kind, folder, name, version, uuid, size, icon, problem) per pack
// as it is read, "onListed"(count) at the end of a list, "onRemoved"(folder, trashed path) or
// "onRemoveFailed"(folder, message), "onState"(archive, "update" | "installed" | ""),
// "onPackNeeds"(folder, uuid, kind, needs experiments, name), "onWorld"(folder, name, icon, uuids on
// joined by ",", problem) per world then "onUseRead"(global uuids joined, world count),
// "onSwitched"(folder, world, on, packs switched, missing uuids joined) or
// "onSwitchFailed"(folder, world, message). kind is resource, behavior, skin, world_template or world.
// The worker is joined when the engine that started it goes, and by Unregister.
#pragma once

#include "desktop/desktop_settings.h"
#include "desktop/pack_manifest.h"

namespace desktop {

inline constexpr const char* kInstalledContentClassName = "com.maroway.InstalledContent";
inline constexpr const char* kInstalledContentListener = "com.maroway.InstalledContentListener";

void RegisterInstalledContentClass(const DesktopSettings& settings);
void UnregisterInstalledContentClass();

// The key a kind goes by on the bridge and in `maroway list --json`.
const char* KindKey(PackKind kind);

}  // namespace desktop
