// The message popup: lies over the current page without becoming the active page; its yes button
// and the back key close it.
#pragma once

#include <string>

#include "app/ui/framework/base_popup_controller.h"

namespace Maroway::UI::UniversalMessage {

class UniversalMessageView;

// It also tells the user when an address the app handed to the system could not be opened.
class UniversalMessageController : public BasePopupController {
public:
    static constexpr const char* kOpenFailedKey = "msg_open_failed";  // "{0}": the address

    // Also while the popup is off: the next opening shows the text.
    void SetMessage(const std::string& text);

protected:
    void OnCreate() override;
    void SubscribeListeners() override;
    // As its button: the message closes.
    std::string OnBackKey() override;

    void OnDestroy() override;

private:
    void OnYesButtonClick();
    void OnUrlFailed(const std::string& url);

    engine::ScopedConnection urlFailed;
    engine::Ref<UniversalMessageView> currentView;
};

}  // namespace Maroway::UI::UniversalMessage
