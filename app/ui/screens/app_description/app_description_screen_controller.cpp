#include "app/ui/screens/app_description/app_description_screen_controller.h"

#include "app/ads/ads_manager.h"
#include "app/ads/native_ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/screens/app_description/app_description_screen_view.h"
#include "engine/log.h"

namespace Maroway::UI::AppDescriptionScreen {

void AppDescriptionScreenController::OnCreate() {
    BaseScreenControllerWithClose::OnCreate();
    currentView = ViewAs<AppDescriptionScreenView>();
    // Emptied first so a repeated run would not list an ad twice. Ads added to the object later
    // are not picked up.
    nativeAds.clear();
    for (auto* ad : Object().GetComponentsInChildren<Ads::NativeAdsManager>())
        nativeAds.emplace_back(ad);
}

void AppDescriptionScreenController::SubscribeListeners() {
    if (auto* v = currentView.Get(); v && v->InstallButton())
        Keep(v->InstallButton()->onClick.AddListener(
            this, &AppDescriptionScreenController::OnInstallButtonClick));
}

void AppDescriptionScreenController::Enabled() {
    BaseScreenControllerWithClose::Enabled();
    // Puts the scroll back to the same position on each enable, so the page does not reopen where
    // it was left.
    if (auto* v = currentView.Get(); v && v->ContentScroll())
        v->ContentScroll()->SetNormalizedPosition({0, 1});
}

void AppDescriptionScreenController::OnInstallButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    EnableDisableNativeAds(false);
    engine::Ref<AppDescriptionScreenController> self(this);
    windowsManager->ShowWatchAdPopup(
        [self] {
            if (!self || !self->windowsManager || !self->currentView) return;
            // Left with the back key between the ad's end and now: the install page would open
            // over wherever that led, and its way back would lead on from there.
            if (UIPage* page = self->GetPage(); page && !page->IsVisible()) {
                engine::LogInfo("Description left before its install page opened; not opened -> " +
                                self->Object().Name());
                return;
            }
            self->windowsManager->ShowInstallModScreen(self->currentView->ModId());
        },
        [self] {
            if (self) self->EnableDisableNativeAds(true);
        });
}

void AppDescriptionScreenController::EnableDisableNativeAds(bool enabled) {
    for (auto& ad : nativeAds)
        if (ad) ad->EnableDisableColliders(enabled);
}

// The base's close step: click sound, then the interstitial, whose finish action queues this
// screen's GoBackJob.
void AppDescriptionScreenController::OnCloseEvent() {
    BaseScreenControllerWithClose::OnCloseEvent();
}

// The routine is made when queued and runs on the dispatcher: the handle taken here, while the page
// is alive, tells whether it is still there after the wait.
engine::Routine AppDescriptionScreenController::GoBackJob() {
    return RunGoBackJob(engine::Ref<AppDescriptionScreenController>(this));
}

engine::Routine AppDescriptionScreenController::RunGoBackJob(
    engine::Ref<AppDescriptionScreenController> self) {
    co_await engine::WaitForSeconds{GoBackDelay};
    if (!self || !self->WayBackDue()) co_return;
    if (self->windowsManager) self->windowsManager->ShowModSelectionScreen();
    if (self->adsManager) self->adsManager->ShowBanner();
}

}  // namespace Maroway::UI::AppDescriptionScreen
