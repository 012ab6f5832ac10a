// The saving popup's view: no widgets of its own; its transition settings come from the scene.
#pragma once

#include "app/ui/framework/base_screen_view.h"

namespace Maroway::UI::SavingScreen {

class SavingScreenView : public BaseScreenView {};

}  // namespace Maroway::UI::SavingScreen
