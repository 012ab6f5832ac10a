// The saving popup: up while the installer plugin imports a mod. It has no buttons; the window
// manager closes it when the plugin reports. It holds the back key: the install page beneath must
// not move while its install runs.
#pragma once

#include "app/ui/framework/base_popup_controller.h"

namespace Maroway::UI::SavingScreen {

class SavingScreenView;

class SavingScreenController : public BasePopupController {
public:
    static constexpr const char* SavingKey = "saving_text";
    static constexpr const char* WaitingKey = "saving_waiting";

    // Opens on "Saving…"; ShowWaiting says why it takes longer while another install into the
    // same games folder (another window, `maroway import`) holds it.
    void ShowScreen(bool withoutHide = false) override;
    void ShowWaiting();

protected:
    void OnCreate() override;

private:
    void SetText(const char* key);

    engine::Ref<SavingScreenView> currentView;
};

}  // namespace Maroway::UI::SavingScreen
