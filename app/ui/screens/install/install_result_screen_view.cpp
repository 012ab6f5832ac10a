/*
 * Shows an install's outcome on whichever result widgets the scene supplies; a missing one is
 * simply skipped.
 */
#include "app/ui/screens/install/install_result_screen_view.h"

namespace Maroway::UI::InstallScreen {

void InstallResultScreenView::SetResult(bool isSuccessful, const std::string& text) {
    if (auto* mark = successMark.Get()) mark->SetActive(isSuccessful);
    if (auto* label = resultText.Get()) label->text = text;
}

}  // namespace Maroway::UI::InstallScreen
