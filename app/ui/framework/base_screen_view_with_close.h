// A view with a close button (which may be absent).
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI {

class BaseScreenViewWithClose : public BaseScreenView {
public:
    engine::Ref<engine::Button> closeButton;  // set in the scene; may be absent

    engine::Button* CloseButton() const { return closeButton.Get(); }
};

}  // namespace Maroway::UI
