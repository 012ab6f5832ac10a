/*
 * Drives the saving popup's single label, which starts on the saving text at each opening and can
 * be swapped for the waiting text.
 */
#include "app/ui/screens/saving/saving_screen_controller.h"

#include "app/ui/screens/saving/saving_screen_view.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::SavingScreen {

void SavingScreenController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<SavingScreenView>();
}

void SavingScreenController::ShowScreen(bool withoutHide) {
    // Written before the popup shows, so a waiting text from an earlier opening is not seen.
    SetText(SavingKey);
    BasePopupController::ShowScreen(withoutHide);
}

void SavingScreenController::ShowWaiting() { SetText(WaitingKey); }

void SavingScreenController::SetText(const char* key) {
    auto* v = currentView.Get();
    if (auto* label = v ? v->text.Get() : nullptr)
        label->text = l10n::Localization::Instance().GetString("Translations", key);
}

}  // namespace Maroway::UI::SavingScreen
