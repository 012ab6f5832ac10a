/*
 * Switches the OK button's whole object on or off; an unset button is skipped.
 */
#include "app/ui/screens/saving_result/saving_screen_result_view.h"

namespace Maroway::UI::SavingScreenResult {

void SavingScreenResultView::SetButtonOkState(bool isSuccessful) {
    if (auto* ok = okBtn.Get()) ok->Object().SetActive(isSuccessful);
}

}  // namespace Maroway::UI::SavingScreenResult
