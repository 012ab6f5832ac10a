#include "app/core/windows_manager.h"

namespace Maroway {

void WindowsManager::Inject(const di::Container&) {}
void WindowsManager::OnCreate() {}
void WindowsManager::OnFirstFrame() {}
void WindowsManager::ShowStartMenu() {}
void WindowsManager::HideStartMenu() {}
void WindowsManager::ShowModSelectionScreen() {}
void WindowsManager::HideModSelectionScreen() {}
void WindowsManager::ShowAppDescriptionScreen(int) {}
void WindowsManager::HideAppDescriptionScreen() {}
void WindowsManager::ShowInstallModScreen(int) {}
void WindowsManager::HideInstallModScreen() {}
void WindowsManager::ShowInstallModResultScreen() {}
void WindowsManager::HideInstallModResultScreen() {}
void WindowsManager::ShowUniversalMessage(const std::string&) {}
void WindowsManager::HideUniversalMessage() {}
void WindowsManager::ShowConsentPage(Action) {}
void WindowsManager::HideConsentPage() {}
void WindowsManager::ShowPolicyScreen(Action) {}
void WindowsManager::HidePolicyScreen(bool) {}
void WindowsManager::ShowHelpScreen() {}
void WindowsManager::HideHelpScreen(bool) {}
void WindowsManager::HidePrevious() {}
void WindowsManager::ShowSavingPopup() {}
void WindowsManager::HideSavingPopup() {}
void WindowsManager::HideSavingPopup(UI::SavingScreenResult::SaveStatus, const std::string&) {}
void WindowsManager::ShowWatchAdPopup(Action, Action) {}
void WindowsManager::HideWatchAdPopup() {}
engine::Routine WindowsManager::AfterPolicyAdsJob(bool) { co_return; }
engine::Routine WindowsManager::AfterHelpScreenJob() { co_return; }

}  // namespace Maroway
