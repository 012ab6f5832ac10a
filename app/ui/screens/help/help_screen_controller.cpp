/*
 * Wires the help screen's two buttons. The policy button opens the policy screen through the
 * window manager; closing first claims the way back, then runs the inherited close and the window
 * manager's own.
 */
#include "app/ui/screens/help/help_screen_controller.h"

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/screens/help/help_screen_view.h"
#include "engine/log.h"

namespace Maroway::UI::HelpScreen {

void HelpScreenController::OnCreate() {
    BaseScreenControllerWithClose::OnCreate();
    currentView = ViewAs<HelpScreenView>("Help screen without a help view");
}

void HelpScreenController::SubscribeListeners() {
    BaseScreenControllerWithClose::SubscribeListeners();
    if (auto* v = currentView.Get())
        if (auto* b = v->PolicyBtn())
            Keep(b->onClick.AddListener(this, &HelpScreenController::OnPolicyButtonClick));
}

void HelpScreenController::OnCloseEvent() {
    // A refused way back ends the close here, so neither StartClose nor HideHelpScreen runs for
    // it.
    if (!BeginWayBack()) return;
    StartClose();
    if (auto* windows = windowsManager.Get()) windows->HideHelpScreen(true);
}

void HelpScreenController::OnPolicyButtonClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    if (auto* windows = windowsManager.Get()) windows->ShowPolicyScreen(nullptr);
}

}  // namespace Maroway::UI::HelpScreen
