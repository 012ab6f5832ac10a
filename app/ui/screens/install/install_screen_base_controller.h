// Behaviour shared by the install page and the install-result page: rate us (a review that cannot
// be asked for says so in the message popup), and back through an interstitial.
#pragma once

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::InstallScreen {

class InstallScreenViewBase;

class InstallScreenBaseController : public BaseScreenController {
public:
    static constexpr const char* kRateNoStoreKey = "msg_rate_no_store";
    static constexpr const char* kRateFailedKey = "msg_rate_failed";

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
