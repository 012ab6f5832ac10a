// The install-result page's widgets. Besides the way back to the mod list it tells how the install
// ended: the success mark shows only for an install that worked, the failure mark only for one that
// did not; a file handed to another app shows neither, its outcome is not known here.
#pragma once

#include <string>

#include "app/ui/screens/install/install_screen_view_base.h"

namespace Maroway::UI::InstallScreen {

class InstallResultScreenView : public InstallScreenViewBase {
public:
    // Set in the scene.
    engine::Ref<engine::Button> backToModsButton;
    engine::Ref<engine::TextLabel> resultText;     // what happened, localised
    engine::Ref<engine::SceneObject> successMark;  // shown only on success
    // Opens the world switches after a pack was installed here; shown only then.
    engine::Ref<engine::Button> switchOnButton;
    float switchOnStep = 170;  // how far the buttons below it move down while it shows
    engine::Ref<engine::SceneObject> failureMark;  // shown only on failure

    engine::Button* BackToModsButton() const { return backToModsButton.Get(); }
    engine::TextLabel* ResultText() const { return resultText.Get(); }
    engine::SceneObject* SuccessMark() const { return successMark.Get(); }

    enum class Outcome { Success, Failure, HandedOver };
    void SetResult(Outcome outcome, const std::string& text);
    void ShowSwitchOn(bool shown);

private:
    bool switchOnShown = false;
};

}  // namespace Maroway::UI::InstallScreen
