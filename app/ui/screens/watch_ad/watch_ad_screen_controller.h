// The watch-ad popup: asks for a rewarded ad before an installation. Both buttons run
// closedCallback and close the popup; yes then asks the ads manager for a rewarded ad and runs
// shownCallback when it reports a result or a failure, so the road goes on without an ad too.
#pragma once

#include <functional>

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::WatchAdScreen {

class WatchAdScreenView;

class WatchAdScreenController : public BaseScreenController {
public:
    // Kept until the next Show or ShowWatchAdPopup replaces them; either may be empty.
    std::function<void()> shownCallback;
    std::function<void()> closedCallback;

    void Show(std::function<void()> shown, std::function<void()> closed);
    void Hide();
    void OnNoButtonClick();
    void OnYesButtonClick();

protected:
    void OnCreate() override;
    void SubscribeListeners() override;
    void UnSubscribeListeners() override;

private:
    void ShowRewardedAdsCallback();

    engine::Ref<WatchAdScreenView> currentView;
};

}  // namespace Maroway::UI::WatchAdScreen
