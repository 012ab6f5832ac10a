// The saving popup: up while the installer plugin imports a mod. It has no buttons; the window
// manager closes it when the plugin reports.
#pragma once

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::SavingScreen {

class SavingScreenView;

class SavingScreenController : public BaseScreenController {
protected:
    void OnCreate() override;

private:
    engine::Ref<SavingScreenView> currentView;
};

}  // namespace Maroway::UI::SavingScreen
