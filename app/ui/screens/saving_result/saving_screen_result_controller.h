// The saving-result screen: nothing beyond the popup base (it lies over the pages like the other
// popups, so the back key stays off the page beneath). Nothing in the app opens it; it stays in the
// scene for controls bound to it.
#pragma once

#include "app/ui/framework/base_popup_controller.h"

namespace Maroway::UI::SavingScreenResult {

class SavingScreenResultController : public BasePopupController {};

}  // namespace Maroway::UI::SavingScreenResult
