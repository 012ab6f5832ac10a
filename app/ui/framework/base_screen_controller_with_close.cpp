/*
 * Wires the close button while the screen is enabled and turns a press into a delayed return. The
 * press claims the way back, plays the click, goes through the interstitial step and queues
 * GoBackJob, which by default checks the claim again before leaving.
 */
#include "app/ui/framework/base_screen_controller_with_close.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/ui/framework/base_screen_view_with_close.h"
#include "engine/log.h"
#include "engine/scheduler.h"

namespace Maroway::UI {

void BaseScreenControllerWithClose::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<BaseScreenViewWithClose>();
}

// Own handlers first, then the close button; Disabled undoes it in the opposite order.
void BaseScreenControllerWithClose::Enabled() {
    // The base Enabled is not called, so its subscribing step is repeated here; a step added there
    // would not reach this class.
    SubscribeListeners();
    if (auto* v = currentView.Get())
        if (auto* button = v->CloseButton())
            closeClick =
                button->onClick.AddListener(this, &BaseScreenControllerWithClose::OnCloseEvent);
}

void BaseScreenControllerWithClose::Disabled() {
    if (auto* v = currentView.Get())
        if (auto* button = v->CloseButton()) button->onClick.RemoveAllListeners();
    closeClick.Reset();
    UnSubscribeListeners();
    ClearSubscriptions();
}

void BaseScreenControllerWithClose::OnCloseEvent() {
    if (BeginWayBack()) StartClose();
}

void BaseScreenControllerWithClose::StartClose() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    engine::Ref<BaseScreenControllerWithClose> self(this);
    // The navigation never runs inside the ads manager's call: it only queues the routine.
    auto onFinish = [self] {
        if (self) engine::MainThreadDispatcher::Instance().Enqueue(self->GoBackJob());
    };
    // BeginWayBack has already made the page unpressable, so the finish action must run here too,
    // or the screen would stay up and take no presses.
    if (!adsManager) {
        engine::LogError("Close without an ads manager; going back without an interstitial -> " +
                         Object().Name());
        onFinish();
        return;
    }
    adsManager->ShowAdmobInterstitial(onFinish);
}

}  // namespace Maroway::UI
