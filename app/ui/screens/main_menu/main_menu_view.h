// The main menu's widgets: the sound switch and the ways to the mod list, the help screen and the
// privacy policy, below the language header.
#pragma once

#include "app/ui/screens/main_menu/base_screen_view_with_header.h"

namespace Maroway::UI::MainMenuScreen {

class MainMenuView : public BaseScreenViewWithHeader {
public:
    // Set in the scene.
    engine::Ref<engine::Toggle> soundBtn;  // on: sound on
    engine::Ref<engine::Button> toModsButton;
    engine::Ref<engine::Button> instructionsButton;
    engine::Ref<engine::Button> policyButton;
    engine::Ref<engine::Button> myAddonsButton;  // may be absent

    engine::Toggle* SoundBtn() const { return soundBtn.Get(); }
    engine::Button* ToModsButton() const { return toModsButton.Get(); }
    engine::Button* InstructionsButton() const { return instructionsButton.Get(); }
    engine::Button* PolicyButton() const { return policyButton.Get(); }
    engine::Button* MyAddonsButton() const { return myAddonsButton.Get(); }
};

}  // namespace Maroway::UI::MainMenuScreen
