// The privacy policy screen. Its accept button plays the click sound and then closes exactly as the
// close button does (so the click sounds twice). Its ad settings button opens the consent page over
// it, where the user changes the consent answer; accepting there comes back here.
#pragma once

#include "app/ui/framework/base_screen_controller_with_close.h"

namespace Maroway::UI::PrivacyScreen {

class PrivacyScreenView;

class PrivacyScreenController : public BaseScreenControllerWithClose {
protected:
    void OnCreate() override;
    // The accept button is wired after the close button and unwired after everything else.
    void Enabled() override;

private:
    void OnAcceptButtonClick();
    void OnAdSettingsButtonClick();

    engine::Ref<PrivacyScreenView> currentView;  // the base's view, typed as this screen's
};

}  // namespace Maroway::UI::PrivacyScreen
