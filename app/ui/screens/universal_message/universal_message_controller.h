// The message popup: lies over the current page without becoming the active page; its yes button
// closes it.
#pragma once

#include <string>

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::UniversalMessage {

class UniversalMessageView;

class UniversalMessageController : public BaseScreenController {
public:
    // Also while the popup is off: the next opening shows the text.
    void SetMessage(const std::string& text);

protected:
    void OnCreate() override;
    void SubscribeListeners() override;
    void UnSubscribeListeners() override;

private:
    void OnYesButtonClick();

    engine::Ref<UniversalMessageView> currentView;
};

}  // namespace Maroway::UI::UniversalMessage
