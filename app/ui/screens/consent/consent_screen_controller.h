// The consent page: asks whether each ad network may show personalised ads. Accepting stores both
// answers through the ads manager, hides the page and runs OnConsentClose, which lets start-up go
// on. Each toggle change is stored at once too.
#pragma once

#include <functional>
#include <string>

#include "app/ui/framework/base_screen_controller.h"

namespace Maroway::UI::ConsentScreen {

class ConsentScreenView;

class ConsentScreenController : public BaseScreenController {
public:
    // Set by the window manager before it shows the page; run after the user accepted.
    std::function<void()> OnConsentClose;

    // Settings of the screen: the networks' policy pages (http or https).
    std::string admobPolicyUrl;
    std::string fallbackPolicyUrl;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void SubscribeListeners() override;
    void UnSubscribeListeners() override;

private:
    void OnAdmobToggleChanged(bool isOn);
    void OnFallbackAdsToggleChanged(bool isOn);
    void OnSettingsButtonClick();
    void OnAcceptButtonClick();
    void OnAdmobPolicyButtonClick();
    void OnFallbackPolicyButtonClick();
    void PlayClick();
    void OpenPolicy(const std::string& url, const char* which);

    engine::Ref<ConsentScreenView> currentView;
};

}  // namespace Maroway::UI::ConsentScreen
