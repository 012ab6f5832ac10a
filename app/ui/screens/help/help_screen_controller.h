// The help screen. Closing it asks for an interstitial twice in one click: the with-close close
// (go back after the ads manager finishes), then the window manager's own help close.
#pragma once

#include "app/ui/framework/base_screen_controller_with_close.h"

namespace Maroway::UI::HelpScreen {

class HelpScreenView;

class HelpScreenController : public BaseScreenControllerWithClose {
public:
    void OnCloseEvent() override;

protected:
    void OnCreate() override;
    void SubscribeListeners() override;

private:
    void OnPolicyButtonClick();

    engine::Ref<HelpScreenView> currentView;  // the base's view, typed as this screen's
};

}  // namespace Maroway::UI::HelpScreen
