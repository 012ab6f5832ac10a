// The install page of one mod: shows the versions the mod supports and installs it automatically
// (the add-on is handed to the system, which opens it in the game) or manually (the installer
// plugin imports it under the mod's save name while the saving popup is up).
#pragma once

#include "app/core/app_core.h"
#include "app/ui/screens/install/install_screen_base_controller.h"

namespace Maroway::UI::InstallScreen {

class InstallScreenView;

class InstallScreenController : public InstallScreenBaseController {
public:
    // Prepares the page for mod `id`; the versions text follows at the end of the frame.
    void Init(int id);
    int ModId() const { return modId; }

    void Inject(const di::Container& container) override;

    // Keys of the texts this page shows.
    static constexpr const char* NotInstalledKey = "msg_not_installed";
    static constexpr const char* InstallFailedKey = "msg_install_failed";
    static constexpr const char* VersionsKeyPrefix = "versions_";

protected:
    void OnCreate() override;
    void SubscribeListeners() override;

private:
    void OnInstallAutoButtonClick();
    void OnInstallManuallyButtonClick();
    // The importer installs the add-on under its save name while the saving popup is up.
    void InstallHere(const Core::ModDescription& description);
    engine::Routine InstalModManuallyJob(Core::ModDescription modDescription);
    engine::Routine UpdateLanguageJob(int id);
    static engine::Routine RunInstalModManuallyJob(engine::Ref<WindowsManager> windows,
                                                   Core::ModDescription modDescription);
    static engine::Routine RunUpdateLanguageJob(engine::Ref<InstallScreenView> view, int id);

    engine::Ref<InstallScreenView> currentView;
    engine::Ref<Core::AppCore> appCore;  // injected
    int modId = 0;
};

}  // namespace Maroway::UI::InstallScreen
