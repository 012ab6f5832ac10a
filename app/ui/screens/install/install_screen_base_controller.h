// Behaviour shared by the install page and the install-result page: rate us, and back through an
// interstitial.
#pragma once

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::InstallScreen {

class InstallScreenViewBase;

class InstallScreenBaseController : public BaseScreenController {
protected:
    void OnCreate() override;
    void SubscribeListeners() override;

    // Click sound; the interstitial step, whose finish action queues GoBackJob on the dispatcher.
    virtual void OnBackButtonClick();
    void OnRateUsButtonClick();
    // Queues this controller's (most derived) GoBackJob on the main-thread dispatcher.
    void QueueGoBackJob();

    engine::Ref<InstallScreenViewBase> currentView;
};

}  // namespace Maroway::UI::InstallScreen
