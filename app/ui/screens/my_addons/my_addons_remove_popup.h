// The My add-ons page's confirmation before a pack goes to the trash, as a popup over the pages:
// the back key cancels it as its cancel button would, and is held while the removal runs.
#pragma once

#include <string>

#include "app/ui/framework/base_popup_controller.h"
#include "engine/ref.h"

namespace Maroway::UI::MyAddonsScreen {

class MyAddonsScreenController;

class MyAddonsRemovePopup : public BasePopupController {
public:
    engine::Ref<MyAddonsScreenController> owner;  // set in the scene

protected:
    std::string OnBackKey() override;
};

}  // namespace Maroway::UI::MyAddonsScreen
