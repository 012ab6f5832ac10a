// The message popup: lies over the current page without becoming the active page; its yes button
// and the back key close it.
#pragma once

#include <string>

#include "app/ui/framework/base_popup_controller.h"

namespace Maroway::UI::UniversalMessage {

class UniversalMessageView;

class UniversalMessageController : public BasePopupController {
public:
    // Also while the popup is off: the next opening shows the text.
    void SetMessage(const std::string& text);

protected:
    void OnCreate() override;
    void SubscribeListeners() override;
    // As its button: the message closes.
    std::string OnBackKey() override;

private:
    void OnYesButtonClick();

    engine::Ref<UniversalMessageView> currentView;
};

}  // namespace Maroway::UI::UniversalMessage
