// A controller whose screen has a close button: the button is wired while the screen is enabled,
// and a close goes through the ads manager's interstitial, then back after 0.1 seconds.
#pragma once

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI {

class BaseScreenViewWithClose;

class BaseScreenControllerWithClose : public BaseScreenController {
public:
    // Click sound; then the ads manager's interstitial step, whose finish action queues
    // GoBackJob() (the most derived) on the main-thread dispatcher.
    // A close pressed while the page is on its way back already does nothing.
    virtual void OnCloseEvent();

protected:
    // The close after the way back has begun: the sound and the interstitial step.
    void StartClose();
    void OnCreate() override;
    void Enabled() override;
    void Disabled() override;

    engine::Ref<BaseScreenViewWithClose> currentView;  // none when the view is of another type

private:
    engine::ScopedConnection closeClick;  // while enabled
};

}  // namespace Maroway::UI
