// Base of every popup controller: a screen that lies over the pages (shown directly or with
// withoutHide). While a popup is up the back key never reaches a page beneath it: the popup shown
// last takes it, once per press, and OnBackKey says what it does. A popup that can be dismissed
// closes as its close button would; one that must not be left (the saving popup while an install
// runs) keeps the default and holds the key.
#pragma once

#include <string>

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI {

class BasePopupController : public BaseScreenController {
protected:
    void Enabled() override;
    void Disabled() override;
    void OnUpdate() override;

    // The back key while this popup is the top one. Returns what it did, for the log and the
    // transcript ("closed", "held"). By default nothing happens: the popup stays up.
    virtual std::string OnBackKey();
};

}  // namespace Maroway::UI
