/*
 * Shows how an install ended and leads back to the mod list. SetSaveStatus and SetHandedOver each
 * store an outcome, clear the details left by the other, and call ShowStatus, which turns the
 * stored fields into marks, text and the switch button. SetAddonFile stores names without
 * redrawing, so it has to run before SetSaveStatus for them to count in what is shown. The way
 * back runs through the base class's QueueGoBackJob and ends in RunGoBackJob.
 */
#include "app/ui/screens/install/install_screen_result_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/install_failure.h"
#include "app/ui/screens/install/install_result_screen_view.h"
#include "platform/l10n/localization.h"
#include "platform/native/addon_files.h"

namespace Maroway::UI::InstallScreen {

using SavingScreenResult::SaveStatus;

void InstallScreenResultController::OnCreate() {
    InstallScreenBaseController::OnCreate();
    // This is the page's own currentView, typed for the result view; the base class fills its
    // field of the same name for its own methods.
    currentView = ViewAs<InstallResultScreenView>();
}

// Only rate us and back to the mods: the view's back button stays unwired on this page.
void InstallScreenResultController::SubscribeListeners() {
    auto* v = currentView.Get();
    if (!v) return;
    // The base class's version is not called, as it would wire the back button too, so the rate
    // button has to be wired here.
    if (v->RateUsButton())
        Keep(v->RateUsButton()->onClick.AddListener<InstallScreenBaseController>(
            this, &InstallScreenResultController::OnRateUsButtonClick));
    if (v->BackToModsButton())
        Keep(v->BackToModsButton()->onClick.AddListener(
            this, &InstallScreenResultController::OnBackToModsButtonClick));
    if (auto* b = v->switchOnButton.Get())
        Keep(b->onClick.AddListener(this, &InstallScreenResultController::OnSwitchOnButtonClick));
}

namespace {

// "{0}" in a translated text stands for a detail that is not translated (an app's name, the
// importer's reason).
std::string Fill(std::string text, const std::string& detail) {
    // Only the first "{0}" is replaced: "Opened in {0}" with "Files" gives "Opened in Files". A
    // text without the mark comes back unchanged and the detail is dropped.
    if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, detail);
    return text;
}

}  // namespace

void InstallScreenResultController::SetSaveStatus(SaveStatus newStatus,
                                                  const std::string& newReason,
                                                  const std::string& newWarnings) {
    status = newStatus;
    reason = newReason;
    warnings = newWarnings;
    handler.clear();
    ShowStatus();
}

void InstallScreenResultController::SetAddonFile(const std::string& modFileName,
                                                 const std::string& newSaveName) {
    addonFile = modFileName;
    saveName = newSaveName;
}

// The behaviour pack first: switching it on brings the resource pack it depends on.
void InstallScreenResultController::OnSwitchOnButtonClick() {
    auto* popup = worldSwitches.Get();
    // The save name is the folder name in both paths, so without one there is nothing to open:
    // "Foo" gives behavior_packs/Foo, then resource_packs/Foo.
    if (!popup || saveName.empty()) return;
    if (soundsManager) soundsManager->PlayClick();
    popup->Open({"behavior_packs/" + saveName, "resource_packs/" + saveName}, saveName);
}

void InstallScreenResultController::SetHandedOver(const std::string& newHandler) {
    // None is the status ShowStatus reads as a hand-over; the handler then names the app, or is
    // empty for the text without a name.
    status = SaveStatus::None;
    reason.clear();
    warnings.clear();
    handler = newHandler;
    ShowStatus();
}

void InstallScreenResultController::ShowStatus() {
    using Outcome = InstallResultScreenView::Outcome;
    auto* v = currentView.Get();
    if (!v) return;
    auto text = [](const char* key) {
        return l10n::Localization::Instance().GetString("Translations", key);
    };
    // Hidden first for every outcome, so a button offered by an earlier success does not stay up
    // over a failure or a hand-over. On a repeated success the buttons below move up a step and
    // down again, ending where they were.
    v->ShowSwitchOn(false);
    switch (status) {
        case SaveStatus::Successful: {
            const std::string ext = native::LowerExtension(addonFile);
            const auto* table = l10n::Localization::Instance().GetTable("Translations");
            const bool pack = ext != ".mcworld" && ext != ".mctemplate";
            const bool offer = pack && !saveName.empty() && worldSwitches;
            // Worlds and templates have their own texts. A pack gets the switch text only if the
            // button is offered and the table has that key; otherwise it gets the plain success
            // text.
            const char* key = !pack ? (ext == ".mcworld" ? WorldSuccessKey : TemplateSuccessKey)
                              : offer && table && table->HasKey(SwitchSuccessKey) ? SwitchSuccessKey
                                                                                  : SuccessKey;
            std::string shown = text(key);
            v->ShowSwitchOn(offer);
            if (!warnings.empty()) {
                // Without a translated text to frame them, the warnings are added as they came.
                shown += "\n\n" + (table && table->HasKey(WarningsKey)
                                       ? Fill(text(WarningsKey), warnings)
                                       : warnings);
            }
            v->SetResult(Outcome::Success, shown);
            break;
        }
        case SaveStatus::Unsuccessful: {
            // The parsed cause picks the message, and the parsed reason fills its "{0}".
            const InstallError error = ParseInstallError(reason);
            v->SetResult(Outcome::Failure,
                         Fill(text(InstallFailureKey(error.cause)), error.reason));
            break;
        }
        case SaveStatus::None:
            v->SetResult(Outcome::HandedOver,
                         handler.empty() ? text(HandedOverKey) : Fill(text(OpenedInKey), handler));
            break;
    }
}

void InstallScreenResultController::HideScreen(std::function<void()> onReady) {
    InstallScreenBaseController::HideScreen(std::move(onReady));
}

// No click sound on this button.
void InstallScreenResultController::OnBackToModsButtonClick() { QueueGoBackJob(); }

// The handle is taken when the routine is made: it starts on the dispatcher, by when the page may
// be gone.
engine::Routine InstallScreenResultController::GoBackJob() {
    return RunGoBackJob(engine::Ref<InstallScreenResultController>(this));
}

engine::Routine InstallScreenResultController::RunGoBackJob(
    engine::Ref<InstallScreenResultController> self) {
    // Checked when the routine runs, not when it was queued, since the page may have gone in
    // between. Everything that uses self comes before the wait below, so the handle needs no
    // second check.
    if (!self || !self->WayBackDue()) co_return;
    if (auto* windows = self->windowsManager.Get()) {
        windows->HideInstallModScreen();
        windows->HideInstallModResultScreen();
        windows->ShowModSelectionScreen();
    }
    if (self->adsManager) self->adsManager->ShowBanner();
    co_await engine::NextFrame{};
}

}  // namespace Maroway::UI::InstallScreen
