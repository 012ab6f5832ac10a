// Widgets shared by the install page and the install-result page.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::InstallScreen {

class InstallScreenViewBase : public BaseScreenView {
public:
    // Set in the scene.
    engine::Ref<engine::Button> rateUsButton;
    engine::Ref<engine::Button> backButton;

    engine::Button* RateUsButton() const { return rateUsButton.Get(); }
    engine::Button* BackButton() const { return backButton.Get(); }
};

}  // namespace Maroway::UI::InstallScreen
