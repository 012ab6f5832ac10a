// A mod's description page. The install button switches the page's native ads off for taps and
// asks through the watch-ad popup; once the rewarded step has reported, the install page opens.
// Closing returns to the mod list after the interstitial step.
#pragma once

#include <vector>

#include "app/ui/framework/base_screen_controller_with_close.h"

namespace Maroway::Ads {
class NativeAdsManager;
}

namespace Maroway::UI::AppDescriptionScreen {

class AppDescriptionScreenView;

class AppDescriptionScreenController : public BaseScreenControllerWithClose {
public:
    void OnCloseEvent() override;
    engine::Routine GoBackJob() override;
    // Switches the touch areas of every native ad panel of the page on or off.
    void EnableDisableNativeAds(bool enabled);

    const std::vector<engine::Ref<Ads::NativeAdsManager>>& NativeAds() const { return nativeAds; }

protected:
    void OnCreate() override;
    void Enabled() override;
    void SubscribeListeners() override;

private:
    void OnInstallButtonClick();
    static engine::Routine RunGoBackJob(engine::Ref<AppDescriptionScreenController> self);

    engine::Ref<AppDescriptionScreenView> currentView;
    std::vector<engine::Ref<Ads::NativeAdsManager>> nativeAds;  // collected once, at creation
};

}  // namespace Maroway::UI::AppDescriptionScreen
