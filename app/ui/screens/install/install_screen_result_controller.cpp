#include "app/ui/screens/install/install_screen_result_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/screens/install/install_result_screen_view.h"
#include "engine/log.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::InstallScreen {

using SavingScreenResult::SaveStatus;

void InstallScreenResultController::OnCreate() {
    InstallScreenBaseController::OnCreate();
    currentView = dynamic_cast<InstallResultScreenView*>(view.Get());
}

// Only rate us and back to the mods: the view's back button stays unwired on this page.
void InstallScreenResultController::SubscribeListeners() {
    auto* v = currentView.Get();
    if (!v) return;
    if (v->RateUsButton())
        v->RateUsButton()->onClick.AddListener<InstallScreenBaseController>(this, &InstallScreenResultController::OnRateUsButtonClick);
    if (v->BackToModsButton())
        v->BackToModsButton()->onClick.AddListener(this, &InstallScreenResultController::OnBackToModsButtonClick);
}

void InstallScreenResultController::UnSubscribeListeners() {
    auto* v = currentView.Get();
    if (!v) return;
    if (v->BackToModsButton())
        v->BackToModsButton()->onClick.RemoveListener(this, &InstallScreenResultController::OnBackToModsButtonClick);
    if (v->RateUsButton())
        v->RateUsButton()->onClick.RemoveListener<InstallScreenBaseController>(this, &InstallScreenResultController::OnRateUsButtonClick);
}

void InstallScreenResultController::SetSaveStatus(SaveStatus newStatus, const std::string& reason) {
    status = newStatus;
    if (status == SaveStatus::Unsuccessful) engine::LogError("Install failed -> " + reason);
    ShowStatus();
}

void InstallScreenResultController::ShowStatus() {
    auto* v = currentView.Get();
    if (!v) return;
    const char* key = status == SaveStatus::Successful     ? SuccessKey
                      : status == SaveStatus::Unsuccessful ? FailedKey
                                                           : HandedOverKey;
    v->SetResult(status != SaveStatus::Unsuccessful, l10n::Localization::Instance().GetString("Translations", key));
}

void InstallScreenResultController::HideScreen(std::function<void()> onReady) {
    InstallScreenBaseController::HideScreen(std::move(onReady));
}

// No click sound on this button.
void InstallScreenResultController::OnBackToModsButtonClick() {
    QueueGoBackJob();
}

// The handle is taken when the routine is made: it starts on the dispatcher, by when the page may
// be gone.
engine::Routine InstallScreenResultController::GoBackJob() {
    return RunGoBackJob(engine::Ref<InstallScreenResultController>(this));
}

engine::Routine InstallScreenResultController::RunGoBackJob(engine::Ref<InstallScreenResultController> self) {
    if (!self) co_return;
    if (auto* windows = self->windowsManager.Get()) {
        windows->HideInstallModScreen();
        windows->HideInstallModResultScreen();
        windows->ShowModSelectionScreen();
    }
    if (self->adsManager) self->adsManager->ShowBanner();
    co_await engine::NextFrame{};
}

}  // namespace Maroway::UI::InstallScreen
