// The main menu, the root screen: leads to the mod list, the help screen and the privacy policy,
// switches the sound, and (through the header) changes the interface language.
#pragma once

#include <string>

#include "app/ui/screens/main_menu/base_screen_controller_with_header.h"

namespace Maroway::UI::MainMenuScreen {

class MainMenuView;

class MainMenuController : public BaseScreenControllerWithHeader {
public:
    // Setting: the store's page listing the maker's apps (http or https).
    std::string moreModsUrl;

    // Not wired by the controller; a scene control may call it.
    void MoreModsButtonClick();

protected:
    void OnCreate() override;
    void SubscribeListeners() override;

private:
    void SoundToggleClick(bool isOn);
    void ToModsButtonClick();
    void InstructionsButtonClick();
    void PolicyButtonClick();
    void MyAddonsButtonClick();
    void PlayClick();

    engine::Ref<MainMenuView> currentView;
};

}  // namespace Maroway::UI::MainMenuScreen
