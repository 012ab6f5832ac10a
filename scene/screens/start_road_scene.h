// The screens of the start road: the loading screen, the consent page, the main menu with its
// language header, the help screen and the privacy policy.
#pragma once

#include "scene/scene_build.h"

namespace scene {

// Builds the pages on build.canvas and the consent page at the bottom of build.popupLayer (above
// every page), and registers each screen object in build.objects under its name ("LoadingScreen",
// "ConsentScreen", "MainMenu", "HelpScreen", "PrivacyScreen"). A later step puts the loading screen
// above the other pages, so it covers them while start-up runs.
void BuildStartRoadScreens(SceneBuild& build);

}  // namespace scene
