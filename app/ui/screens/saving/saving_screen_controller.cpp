/*
 * Runs the base's creation step, then keeps the view typed as this popup's own.
 */
#include "app/ui/screens/saving/saving_screen_controller.h"

#include "app/ui/screens/saving/saving_screen_view.h"

namespace Maroway::UI::SavingScreen {

void SavingScreenController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<SavingScreenView>();
}

}  // namespace Maroway::UI::SavingScreen
