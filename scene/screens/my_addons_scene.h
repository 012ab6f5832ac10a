// The My add-ons page: what is installed in the games folder, reached from the main menu.
#pragma once

#include "scene/scene_build.h"

namespace scene {

// Builds the page "MyAddons" on build.canvas (rows "Row0"..., made as a list arrives, each with
// "heading" and "entry", the entry's "removeButton") and its confirmation popup
// "MyAddonsRemovePopup" (with "confirmYesButton" and "confirmNoButton"), registers both in
// build.objects, and later wires the page to the window manager and the main menu's
// "myAddonsButton".
void BuildMyAddonsScreens(SceneBuild& build);

}  // namespace scene
