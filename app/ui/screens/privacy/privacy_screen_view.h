// The privacy policy screen's widgets: the close button (base), the policy text in a scroll view, an
// accept button and the ad settings button.
#pragma once

#include "app/ui/framework/base_screen_view_with_close.h"

namespace Maroway::UI::PrivacyScreen {

class PrivacyScreenView : public BaseScreenViewWithClose {
public:
    // Set in the scene.
    engine::Ref<engine::ScrollView> descriptionScrollRect;
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::Button> adSettingsButton;  // opens the consent page to change the answer

    engine::Button* AcceptButton() const { return acceptButton.Get(); }
    engine::Button* AdSettingsButton() const { return adSettingsButton.Get(); }

    // Scrolls the policy text to its top.
    void UpdateLayout();
};

}  // namespace Maroway::UI::PrivacyScreen
