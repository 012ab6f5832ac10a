/*
 * Wires the two buttons that the install pages share and carries out their clicks. A back click
 * passes through QueueGoBackJob, which shows an interstitial and, from the ad's callback, puts the
 * page's own GoBackJob on the main-thread dispatcher. A rate click asks for a review and turns the
 * error code it gets back into a popup message.
 */
#include "app/ui/screens/install/install_screen_base_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/review_requester.h"
#include "app/ui/screens/install/install_screen_view_base.h"
#include "engine/scheduler.h"

namespace Maroway::UI::InstallScreen {

void InstallScreenBaseController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<InstallScreenViewBase>();
}

void InstallScreenBaseController::SubscribeListeners() {
    BaseScreenController::SubscribeListeners();
    auto* v = currentView.Get();
    if (!v) return;
    if (v->RateUsButton())
        Keep(v->RateUsButton()->onClick.AddListener(
            this, &InstallScreenBaseController::OnRateUsButtonClick));
    if (v->BackButton())
        Keep(v->BackButton()->onClick.AddListener(this,
                                                  &InstallScreenBaseController::OnBackButtonClick));
}

void InstallScreenBaseController::OnBackButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    QueueGoBackJob();
}

void InstallScreenBaseController::QueueGoBackJob() {
    // When BeginWayBack returns false, the click ends here: no ad is shown and no job is queued.
    if (!BeginWayBack()) return;
    // The callback may run after the page is gone, so it holds a handle and queues nothing once
    // that handle is empty.
    engine::Ref<InstallScreenBaseController> self(this);
    adsManager->ShowAdmobInterstitial([self] {
        if (self) engine::MainThreadDispatcher::Instance().Enqueue(self->GoBackJob());
    });
}

void InstallScreenBaseController::OnRateUsButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    // The page may be gone when the service answers; the message popup outlives it.
    engine::Ref<WindowsManager> windows(windowsManager);
    Core::Reviewer::ReviewRequester::RequestReview([windows](adsdk::review::ReviewErrorCode error) {
        if (auto* w = windows.Get())
            w->ShowUniversalMessage(error == adsdk::review::ReviewErrorCode::StoreNotFound
                                        ? kRateNoStoreKey
                                        : kRateFailedKey);
    });
}

}  // namespace Maroway::UI::InstallScreen
