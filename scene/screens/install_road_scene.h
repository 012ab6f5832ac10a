// The screens of the install road: the mod list with one entry per mod, one description page per
// mod (with its native ad panels), the install page, the install-result page and the popups (watch
// ad, saving, saving result, message), and the window manager's references to every screen.
#pragma once

#include "scene/scene_build.h"

namespace scene {

// Builds the pages on build.canvas and the popups on build.popupLayer, and registers each screen
// object in build.objects under its name ("ModSelection", "AppDescription0", ..., "InstallScreen",
// "InstallResultScreen", "WatchAdPopup", "SavingPopup", "SavingResultScreen", "UniversalMessage").
void BuildInstallRoadScreens(SceneBuild& build);

// Sets every screen reference of the window manager on build.coreObject from build.objects, the
// screens of other builders included ("MainMenu", "ConsentScreen", "HelpScreen", "PrivacyScreen",
// "LoadingScreen" is not one of them). BuildInstallRoadScreens adds it as a later step, so it runs
// after every builder; a missing screen is logged as a warning and left empty.
void WireWindowsManager(SceneBuild& build);

}  // namespace scene
