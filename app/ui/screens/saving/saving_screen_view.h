// The saving popup's view: its one text and the transition settings, from the scene.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::SavingScreen {

class SavingScreenView : public BaseScreenView {
public:
    engine::Ref<engine::TextLabel> text;  // set in the scene; may be absent
};

}  // namespace Maroway::UI::SavingScreen
