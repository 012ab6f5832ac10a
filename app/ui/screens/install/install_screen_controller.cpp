#include "app/ui/screens/install/install_screen_controller.h"

#include <sys/stat.h>

#include <exception>
#include <string>

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/android_content_opener_wrapper.h"
#include "app/install/install_failure.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/screens/install/install_screen_result_controller.h"
#include "app/ui/screens/install/install_screen_view.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::InstallScreen {

namespace {

// Which file a path names now: a fresh copy is renamed over the old one, so it is a new file even
// when the old copy of an earlier install is still there.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_dev, st.st_ino};
}

// Hands the mod's add-on to the system. False when no fresh copy was made (the bridge logs why and
// then hands nothing on; a stale copy of an earlier install does not count); an error raised on the
// native side is logged here.
bool HandOverAddon(MinecraftPlugin& plugin, const std::string& modFileName) {
    const std::string copy = plugin.AddonsPath() + modFileName;
    const FileIdentity before = IdentityOf(copy);
    try {
        plugin.AddModFromApp(modFileName);
    } catch (const std::exception& e) {
        engine::LogError("Automatic install failed -> " + std::string(e.what()));
        return false;
    }
    const FileIdentity after = IdentityOf(copy);
    if (!after.exists || after == before) {
        engine::LogError("Automatic install failed, no fresh copy of the add-on -> " + modFileName);
        return false;
    }
    return true;
}

}  // namespace

void InstallScreenController::Inject(const di::Container& container) {
    InstallScreenBaseController::Inject(container);
    appCore = &container.Resolve<Core::AppCore>();
}

void InstallScreenController::OnCreate() {
    InstallScreenBaseController::OnCreate();
    currentView = ViewAs<InstallScreenView>();
}

void InstallScreenController::SubscribeListeners() {
    InstallScreenBaseController::SubscribeListeners();
    auto* v = currentView.Get();
    if (!v) return;
    if (v->InstallModButton())
        Keep(v->InstallModButton()->onClick.AddListener(
            this, &InstallScreenController::OnInstallAutoButtonClick));
    if (v->InstallModManuallyButton())
        Keep(v->InstallModManuallyButton()->onClick.AddListener(
            this, &InstallScreenController::OnInstallManuallyButtonClick));
}

void InstallScreenController::Init(int id) {
    modId = id;
    engine::Job::Make(UpdateLanguageJob(id)).Start();
}

// The routines run on the dispatcher and may outlive the page: they hold handles, not the page.
engine::Routine InstallScreenController::UpdateLanguageJob(int id) {
    return RunUpdateLanguageJob(currentView, id);
}

engine::Routine InstallScreenController::RunUpdateLanguageJob(engine::Ref<InstallScreenView> view,
                                                              int id) {
    co_await engine::WaitForEndOfFrame{};
    auto* v = view.Get();
    if (!v) co_return;
    if (auto* label = v->VersionsText())
        label->text = l10n::Localization::Instance().GetString(
            "Translations", VersionsKeyPrefix + std::to_string(id + 1));
    // Switching the fitter off and on again over a frame lays the page out anew for the new text.
    if (auto* fitter = v->ContentSizeFitter()) fitter->SetEnabled(false);
    co_await engine::WaitForEndOfFrame{};
    if (!view) co_return;
    if (auto* fitter = view->ContentSizeFitter()) fitter->SetEnabled(true);
}

void InstallScreenController::OnInstallAutoButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    if (!plugin) {
        engine::LogError("Automatic install failed -> the installer bridge is gone");
        windowsManager->ShowUniversalMessage(InstallFailedKey);
        return;
    }
    if (!plugin->CheckMcpeInstalled()) {
        windowsManager->ShowUniversalMessage(NotInstalledKey);
        return;
    }
    const Core::ModDescription& entry = appCore->GetModDescription(modId);
    std::string handler;
    try {
        handler =
            AndroidContentOpenerWrapper::FindHandler(plugin->AddonsPath() + entry.modFileName);
    } catch (const std::exception& e) {
        engine::LogError("Automatic install failed -> " + std::string(e.what()));
        windowsManager->ShowUniversalMessage(InstallFailedKey);
        return;
    }
    // Handing the file to the system would only bring it back to this app's importer, or to
    // nobody: it is installed here, the way the manual install does it.
    if (handler.empty()) {
        engine::LogInfo("Automatic install: no other app opens " + entry.modFileName +
                        "; installing it here");
        InstallHere(entry);
        return;
    }
    windowsManager->ShowInstallModResultScreen();
    if (!HandOverAddon(*plugin, entry.modFileName)) {
        windowsManager->ShowInstallFailedMessage(
            InstallFailureMessageKey(plugin->LastCopyFailure()));
        return;
    }
    windowsManager->ShowInstallHandedOver(handler);
}

void InstallScreenController::OnInstallManuallyButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    InstallHere(appCore->GetModDescription(modId));
}

void InstallScreenController::InstallHere(const Core::ModDescription& description) {
    // A copy: the job outlives this call, and the catalogue entry is read when the click happened.
    Core::ModDescription entry = description;
    windowsManager->ShowSavingPopupFor(entry.modFileName, entry.modSaveName);
    engine::Job::Make(InstalModManuallyJob(std::move(entry))).Start();
}

engine::Routine InstallScreenController::InstalModManuallyJob(Core::ModDescription modDescription) {
    return RunInstalModManuallyJob(windowsManager, std::move(modDescription));
}

engine::Routine InstallScreenController::RunInstalModManuallyJob(
    engine::Ref<WindowsManager> windows, Core::ModDescription modDescription) {
    co_await engine::WaitForSeconds{0.1f};
    if (MinecraftPlugin* plugin = MinecraftPlugin::Instance()) {
        try {
            plugin->AddModFromAppManually(modDescription.modFileName, modDescription.modSaveName);
        } catch (const std::exception& e) {
            // The plugin never got the add-on, so it will never report: without this the saving
            // popup, which takes no back key, would stay up for good.
            engine::LogError("Manual install failed -> " + std::string(e.what()));
            if (windows)
                windows->HideSavingPopup(SavingScreenResult::SaveStatus::Unsuccessful, e.what());
        }
    } else {
        // Nobody would ever report: close the popup as a failed install instead of leaving it up.
        engine::LogError("Manual install failed -> the installer bridge is gone");
        if (windows)
            windows->HideSavingPopup(SavingScreenResult::SaveStatus::Unsuccessful,
                                     "the installer bridge is gone");
    }
}

}  // namespace Maroway::UI::InstallScreen
