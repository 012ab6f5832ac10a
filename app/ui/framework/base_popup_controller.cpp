#include "app/ui/framework/base_popup_controller.h"

#include "app/ui/framework/ui_page_controller.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace Maroway::UI {

void BasePopupController::Enabled() {
    UIPageController::PopupUp(this);
    BaseScreenController::Enabled();
}

void BasePopupController::Disabled() {
    BaseScreenController::Disabled();
    UIPageController::PopupDown(this);
}

// Pages leave the key alone while a popup is up, so it does not matter whether they run their
// per-frame hooks before or after this one; a popup uncovered by the top one's close finds the key
// taken.
void BasePopupController::OnUpdate() {
    if (UIPageController::TopPopup() != this) return;
    if (!GetEngine().GetInput().TakeBackKey()) return;
    const std::string what = OnBackKey();
    const std::string receiver = "the " + Object().Name() + " popup (" + what + ")";
    engine::LogInfo("Back key -> " + receiver);
    UIPageController::NoteBackKey(receiver);
}

std::string BasePopupController::OnBackKey() { return "held"; }

}  // namespace Maroway::UI
