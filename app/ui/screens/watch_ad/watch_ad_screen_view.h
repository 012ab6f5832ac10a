// The watch-ad popup's widgets: yes (watch a rewarded ad, then install) and no.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::WatchAdScreen {

class WatchAdScreenView : public BaseScreenView {
public:
    // Set in the scene.
    engine::Ref<engine::Button> yesButton;
    engine::Ref<engine::Button> noButton;

    engine::Button* YesButton() const { return yesButton.Get(); }
    engine::Button* NoButton() const { return noButton.Get(); }
};

}  // namespace Maroway::UI::WatchAdScreen
