// The saving popup: up while the installer plugin imports a mod. It has no buttons; the window
// manager closes it when the plugin reports. It holds the back key: the install page beneath must
// not move while its install runs.
#pragma once

#include "app/ui/framework/base_popup_controller.h"

namespace Maroway::UI::SavingScreen {

class SavingScreenView;

class SavingScreenController : public BasePopupController {
protected:
    void OnCreate() override;

private:
    engine::Ref<SavingScreenView> currentView;
};

}  // namespace Maroway::UI::SavingScreen
