#include "app/ui/screens/install/install_result_screen_view.h"

namespace Maroway::UI::InstallScreen {

void InstallResultScreenView::SetResult(Outcome outcome, const std::string& text) {
    if (auto* mark = successMark.Get()) mark->SetActive(outcome == Outcome::Success);
    if (auto* mark = failureMark.Get()) mark->SetActive(outcome == Outcome::Failure);
    if (auto* label = resultText.Get()) label->text = text;
}

// The switch takes the back button's place, which moves down a step with the rate button.
void InstallResultScreenView::ShowSwitchOn(bool shown) {
    auto* button = switchOnButton.Get();
    if (!button) return;
    button->Object().SetActive(shown);
    if (shown == switchOnShown) return;
    switchOnShown = shown;
    for (auto* other : {BackToModsButton(), RateUsButton()})
        if (auto* rect = other ? other->Rect() : nullptr)
            rect->anchoredPosition.y += shown ? -switchOnStep : switchOnStep;
}

}  // namespace Maroway::UI::InstallScreen
