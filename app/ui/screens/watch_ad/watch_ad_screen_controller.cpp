#include "app/ui/screens/watch_ad/watch_ad_screen_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/screens/watch_ad/watch_ad_screen_view.h"

namespace Maroway::UI::WatchAdScreen {

void WatchAdScreenController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<WatchAdScreenView>();
}

void WatchAdScreenController::SubscribeListeners() {
    BaseScreenController::SubscribeListeners();
    // OnCreate fills currentView, so it has to run before this; without a view no button is
    // connected.
    auto* v = currentView.Get();
    if (!v) return;
    if (v->YesButton())
        Keep(v->YesButton()->onClick.AddListener(this, &WatchAdScreenController::OnYesButtonClick));
    if (v->NoButton())
        Keep(v->NoButton()->onClick.AddListener(this, &WatchAdScreenController::OnNoButtonClick));
}

void WatchAdScreenController::Show(std::function<void()> shown, std::function<void()> closed) {
    shownCallback = std::move(shown);
    closedCallback = std::move(closed);
    ShowScreenDirectly();
}

void WatchAdScreenController::Hide() {
    if (windowsManager) windowsManager->HideWatchAdPopup();
}

void WatchAdScreenController::Dismiss() {
    // A copy: the callback may show the popup again and so replace itself.
    if (auto closed = closedCallback) closed();
    Hide();
}

void WatchAdScreenController::OnNoButtonClick() {
    if (closedCallback) closedCallback();
    if (soundsManager) soundsManager->PlayClick();
    Hide();
}

std::string WatchAdScreenController::OnBackKey() {
    OnNoButtonClick();
    return "closed";
}

void WatchAdScreenController::OnYesButtonClick() {
    OnNoButtonClick();
    // The ads manager may report in a later frame; the handle keeps a destroyed popup from running.
    engine::Ref<WatchAdScreenController> self(this);
    auto report = [self] {
        if (self) self->ShowRewardedAdsCallback();
    };
    // A primary ad closed before the reward installs nothing; the message says how to try again.
    engine::Ref<WindowsManager> windows(windowsManager);
    adsManager->ShowRewardedAdsCombined(report, report, [windows] {
        if (auto* w = windows.Get()) w->ShowUniversalMessage(kClosedEarlyKey);
    });
}

void WatchAdScreenController::ShowRewardedAdsCallback() {
    if (shownCallback) shownCallback();
}

}  // namespace Maroway::UI::WatchAdScreen
