// The watch-ad popup: asks for a rewarded ad before an installation. Both buttons run
// closedCallback and close the popup; yes then asks the ads manager for a rewarded ad and runs
// shownCallback when it reports a result or a failure, so the road goes on without an ad too. A primary
// ad closed before the reward installs nothing and says so in the message popup.
#pragma once

#include <functional>
#include <string>

#include "app/ui/framework/base_popup_controller.h"

namespace Maroway::UI::WatchAdScreen {

class WatchAdScreenView;

class WatchAdScreenController : public BasePopupController {
public:
    static constexpr const char* kClosedEarlyKey = "msg_ad_closed_early";

    // Shows the popup; the callbacks are kept until the next Show replaces them, and either may
    // be empty. WindowsManager::ShowWatchAdPopup is the way in.
    void Show(std::function<void()> shown, std::function<void()> closed);
    void Hide();
    // Runs the closed callback and hides the popup, as the no button does but without its click.
    void Dismiss();
    void OnNoButtonClick();
    void OnYesButtonClick();

protected:
    void OnCreate() override;
    void SubscribeListeners() override;
    // As the no button: the page's native ads take touches again and no rewarded ad is asked for.
    std::string OnBackKey() override;

private:
    void ShowRewardedAdsCallback();

    std::function<void()> shownCallback;
    std::function<void()> closedCallback;

    engine::Ref<WatchAdScreenView> currentView;
};

}  // namespace Maroway::UI::WatchAdScreen
