#include "app/ui/screens/mod_selection/mod_selection_screen_controller.h"

#include "app/core/windows_manager.h"

namespace Maroway::UI::ModSelectionScreen {

// The base's close step: click sound, then the interstitial, whose finish action queues this
// screen's GoBackJob.
void ModSelectionScreenController::OnCloseEvent() { BaseScreenControllerWithClose::OnCloseEvent(); }

// The routine is made when queued and starts in the dispatcher's next hook: the handle taken here,
// while the screen is alive, tells whether it is still there by then.
engine::Routine ModSelectionScreenController::GoBackJob() {
    return RunGoBackJob(engine::Ref<ModSelectionScreenController>(this));
}

engine::Routine ModSelectionScreenController::RunGoBackJob(
    engine::Ref<ModSelectionScreenController> self) {
    if (self && self->WayBackDue() && self->windowsManager) self->windowsManager->ShowStartMenu();
    co_await engine::NextFrame{};
}

}  // namespace Maroway::UI::ModSelectionScreen
