#include "app/ui/screens/mod_selection/mod_selection_screen_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "engine/scheduler.h"

namespace Maroway::UI::ModSelectionScreen {

void ModSelectionScreenController::OnCloseEvent() {
    if (soundsManager) soundsManager->PlayClick();
    engine::Ref<ModSelectionScreenController> self(this);
    adsManager->ShowAdmobInterstitial([self] {
        if (self) engine::MainThreadDispatcher::Instance().Enqueue(self->GoBackJob());
    });
}

// The routine is made when queued and starts in the dispatcher's next hook: the handle taken here,
// while the screen is alive, tells whether it is still there by then.
engine::Routine ModSelectionScreenController::GoBackJob() {
    return RunGoBackJob(engine::Ref<ModSelectionScreenController>(this));
}

engine::Routine ModSelectionScreenController::RunGoBackJob(engine::Ref<ModSelectionScreenController> self) {
    if (self && self->windowsManager) self->windowsManager->ShowStartMenu();
    co_await engine::NextFrame{};
}

}  // namespace Maroway::UI::ModSelectionScreen
