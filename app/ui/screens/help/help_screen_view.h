// The help screen's widgets: the close button (base) and a button to the privacy policy; the help
// content itself is scene content.
#pragma once

#include "app/ui/framework/base_screen_view_with_close.h"

namespace Maroway::UI::HelpScreen {

class HelpScreenView : public BaseScreenViewWithClose {
public:
    engine::Ref<engine::Button> policyBtn;  // set in the scene

    engine::Button* PolicyBtn() const { return policyBtn.Get(); }
};

}  // namespace Maroway::UI::HelpScreen
