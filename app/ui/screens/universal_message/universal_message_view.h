// The message popup's widgets: one localised message and the button that closes it.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::UniversalMessage {

class UniversalMessageView : public BaseScreenView {
public:
    // Set in the scene.
    engine::Ref<engine::TextLabel> messageText;
    engine::Ref<engine::Button> yesButton;

    engine::TextLabel* MessageText() const { return messageText.Get(); }
    engine::Button* YesButton() const { return yesButton.Get(); }
};

}  // namespace Maroway::UI::UniversalMessage
