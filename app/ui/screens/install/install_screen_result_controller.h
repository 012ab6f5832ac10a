// The install-result page: how the install ended, rate us, and back to the mod list.
#pragma once

#include <string>

#include "app/ui/screens/install/install_screen_base_controller.h"
#include "app/ui/screens/my_addons/world_switches_popup.h"
#include "app/ui/screens/saving_result/save_status.h"

namespace Maroway::UI::InstallScreen {

class InstallResultScreenView;

class InstallScreenResultController : public InstallScreenBaseController {
public:
    // What the page shows: Successful (the plugin imported the mod; the text fits the kind of
    // add-on, and what went wrong without stopping the install, as the plugin reported it with
    // the success, follows under it), Unsuccessful (it reported an error: the text says what went
    // wrong and what to do, by the cause the message carries; whoever failed has logged it) or
    // None (the add-on was handed to another app). The success mark shows only for Successful.
    // `warnings`: what went wrong without stopping a successful install, in the plugin's words.
    void SetSaveStatus(SavingScreenResult::SaveStatus status, const std::string& reason,
                       const std::string& warnings = {});
    SavingScreenResult::SaveStatus Status() const { return status; }
    // The add-on about to be installed (a file name): a world or a template is not a pack that
    // is switched on in the world settings.
    // `saveName`: the folder name its packs are installed under, for the world switches.
    void SetAddonFile(const std::string& modFileName, const std::string& saveName = {});
    // The add-on was handed to `handler` (an app's name) to open.
    void SetHandedOver(const std::string& handler);

    void HideScreen(std::function<void()> onReady = {}) override;
    engine::Routine GoBackJob() override;

    static constexpr const char* SuccessKey = "install_result_success";
    // The success text when the world switches are offered. Optional: without it, SuccessKey.
    static constexpr const char* SwitchSuccessKey = "install_result_success_switch";
    static constexpr const char* FailedKey = "install_result_failed";
    static constexpr const char* HandedOverKey = "install_result_opened";
    static constexpr const char* OpenedInKey = "install_result_opened_in";
    static constexpr const char* WorldSuccessKey = "install_result_success_world";
    static constexpr const char* TemplateSuccessKey = "install_result_success_template";
    // Frames the plugin's warnings ("{0}"). Optional: a pack without it shows them unframed.
    static constexpr const char* WarningsKey = "install_result_warnings";

protected:
    void OnCreate() override;
    void SubscribeListeners() override;

private:
    void OnBackToModsButtonClick();
    void OnSwitchOnButtonClick();
    static engine::Routine RunGoBackJob(engine::Ref<InstallScreenResultController> self);
    void ShowStatus();

    engine::Ref<InstallResultScreenView> currentView;
    SavingScreenResult::SaveStatus status = SavingScreenResult::SaveStatus::None;
    std::string reason;
    std::string warnings;
    std::string handler;
    std::string addonFile;
    std::string saveName;

public:
    engine::Ref<MyAddonsScreen::WorldSwitchesPopup> worldSwitches;  // set in the scene
};

}  // namespace Maroway::UI::InstallScreen
