#include "app/ui/screens/install/install_result_screen_view.h"

namespace Maroway::UI::InstallScreen {

void InstallResultScreenView::SetResult(Outcome outcome, const std::string& text) {
    if (auto* mark = successMark.Get()) mark->SetActive(outcome == Outcome::Success);
    if (auto* mark = failureMark.Get()) mark->SetActive(outcome == Outcome::Failure);
    if (auto* label = resultText.Get()) label->text = text;
}

}  // namespace Maroway::UI::InstallScreen
