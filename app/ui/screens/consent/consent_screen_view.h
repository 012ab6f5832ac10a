// The consent page's widgets: the consent text with an accept button, and a settings sub-page with
// one personalised-ads toggle per ad network, switched by the settings button.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::ConsentScreen {

class ConsentScreenView : public BaseScreenView {
public:
    // The settings button's label: the sub-page it switches to.
    static constexpr const char* SettingsKey = "consent_settings";
    static constexpr const char* ShowTextKey = "consent_show_text";

    // Set in the scene.
    engine::Ref<engine::Toggle> admobToggle;        // on: personalised primary ads allowed
    engine::Ref<engine::Toggle> fallbackAdsToggle;  // on: personalised secondary ads allowed
    engine::Ref<engine::Button> settingsButton;
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::Button> admobPolicyButton;
    engine::Ref<engine::Button> fallbackPolicyButton;
    engine::Ref<engine::SceneObject> mainSubPage;
    engine::Ref<engine::SceneObject> settingsSubPage;
    engine::Ref<engine::SceneObject> settingsTextHeader;

    engine::Toggle* AdmobToggle() const { return admobToggle.Get(); }
    engine::Toggle* FallbackAdsToggle() const { return fallbackAdsToggle.Get(); }
    engine::Button* SettingsButton() const { return settingsButton.Get(); }
    engine::Button* AcceptButton() const { return acceptButton.Get(); }
    engine::Button* AdmobPolicyButton() const { return admobPolicyButton.Get(); }
    engine::Button* FallbackPolicyButton() const { return fallbackPolicyButton.Get(); }
    engine::SceneObject* MainSubPage() const { return mainSubPage.Get(); }
    engine::SceneObject* SettingsSubPage() const { return settingsSubPage.Get(); }
    engine::SceneObject* SettingsTextHeader() const { return settingsTextHeader.Get(); }

    // Header off, consent text on, toggles off.
    void ShowConsentText();
    // Header on, consent text off, toggles on.
    void ShowSettings();
    // Switches between the consent text and the toggles (logged as "SHOW TOGGLES").
    void ShowToggles();
    bool IsShowingToggles() const { return showToggles; }

private:
    bool showToggles = false;
};

}  // namespace Maroway::UI::ConsentScreen
