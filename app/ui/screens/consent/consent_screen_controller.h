// The consent page: asks whether each ad network may show personalised ads. Accepting stores both
// answers through the ads manager, hides the page and runs OnConsentClose, which lets start-up go
// on. Only accepting stores: toggles flipped and left unanswered count for nothing, and the page
// comes back at the next start. Shown again once answered (the ad settings, opened from the
// privacy page), it opens on the toggles, which show the stored answer, and is a settings page:
// the back key leaves it as accepting would, keeping the stored answer. At first start the back
// key stays with the page: an answer is needed.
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

    // Loads a stored answer into the toggles and opens on them, then shows the page.
    void ShowScreen(bool withoutHide = false) override;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnUpdate() override;
    void SubscribeListeners() override;
    void UnSubscribeListeners() override;

private:
    void OnSettingsButtonClick();
    void OnAcceptButtonClick();
    void Leave();
    void OnAdmobPolicyButtonClick();
    void OnFallbackPolicyButtonClick();
    bool IsAnswered() const;
    void ShowStoredAnswer();
    void PlayClick();
    void OpenPolicy(const std::string& url, const char* which);

    engine::Ref<ConsentScreenView> currentView;
    bool openedAsSettings = false;  // answered before it was shown
};

}  // namespace Maroway::UI::ConsentScreen
