// The saving-result screen: nothing beyond the screen base. Nothing in the app opens it; it stays
// in the scene for controls bound to it.
#pragma once

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::SavingScreenResult {

class SavingScreenResultController : public BaseScreenController {};

}  // namespace Maroway::UI::SavingScreenResult
