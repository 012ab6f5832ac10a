/*
 * Returns the policy text to its top: vertical position 1 is the top, horizontal stays unchanged.
 */
#include "app/ui/screens/privacy/privacy_screen_view.h"

namespace Maroway::UI::PrivacyScreen {

void PrivacyScreenView::UpdateLayout() {
    if (auto* scroll = descriptionScrollRect.Get())
        scroll->SetNormalizedPosition({scroll->NormalizedPosition().x, 1});
}

}  // namespace Maroway::UI::PrivacyScreen
