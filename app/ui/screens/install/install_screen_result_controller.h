// The install-result page: how the install ended, rate us, and back to the mod list.
#pragma once

#include <string>

#include "app/ui/screens/install/install_screen_base_controller.h"
#include "app/ui/screens/saving_result/save_status.h"

namespace Maroway::UI::InstallScreen {

class InstallResultScreenView;

class InstallScreenResultController : public InstallScreenBaseController {
public:
    // What the page shows: Successful (the plugin imported the mod), Unsuccessful (it reported an
    // error; the reason goes to the log) or None (the add-on was handed to the system, which opens
    // it in the game).
    void SetSaveStatus(SavingScreenResult::SaveStatus status, const std::string& reason);
    SavingScreenResult::SaveStatus Status() const { return status; }

    void HideScreen(std::function<void()> onReady = {}) override;
    engine::Routine GoBackJob() override;

    static constexpr const char* SuccessKey = "install_result_success";
    static constexpr const char* FailedKey = "install_result_failed";
    static constexpr const char* HandedOverKey = "install_result_opened";

protected:
    void OnCreate() override;
    void SubscribeListeners() override;
    void UnSubscribeListeners() override;

private:
    void OnBackToModsButtonClick();
    static engine::Routine RunGoBackJob(engine::Ref<InstallScreenResultController> self);
    void ShowStatus();

    engine::Ref<InstallResultScreenView> currentView;
    SavingScreenResult::SaveStatus status = SavingScreenResult::SaveStatus::None;
};

}  // namespace Maroway::UI::InstallScreen
