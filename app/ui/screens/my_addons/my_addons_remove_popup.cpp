/*
 * Answers the back key through the owner's CancelRemove; a refusal or an unset owner gives "held".
 */
#include "app/ui/screens/my_addons/my_addons_remove_popup.h"

#include "app/ui/screens/my_addons/my_addons_screen_controller.h"

namespace Maroway::UI::MyAddonsScreen {

std::string MyAddonsRemovePopup::OnBackKey() {
    auto* page = owner.Get();
    return page && page->CancelRemove() ? "closed" : "held";
}

}  // namespace Maroway::UI::MyAddonsScreen
