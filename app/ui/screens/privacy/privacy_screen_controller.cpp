#include "app/ui/screens/privacy/privacy_screen_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/screens/privacy/privacy_screen_view.h"
#include "engine/log.h"

namespace Maroway::UI::PrivacyScreen {

void PrivacyScreenController::OnCreate() {
    BaseScreenControllerWithClose::OnCreate();
    currentView = ViewAs<PrivacyScreenView>("Privacy screen without a privacy view");
}

void PrivacyScreenController::Enabled() {
    BaseScreenControllerWithClose::Enabled();
    auto* v = currentView.Get();
    if (!v) return;
    if (auto* b = v->AcceptButton())
        Keep(b->onClick.AddListener(this, &PrivacyScreenController::OnAcceptButtonClick));
    if (auto* b = v->AdSettingsButton())
        Keep(b->onClick.AddListener(this, &PrivacyScreenController::OnAdSettingsButtonClick));
}

void PrivacyScreenController::OnAcceptButtonClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    OnCloseEvent();
}

void PrivacyScreenController::OnAdSettingsButtonClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    auto* windows = windowsManager.Get();
    if (!windows) return;
    // The consent page is laid out for a screen without a banner: the banner would cover its
    // accept button. It opens over this page and only hides itself when answered: this page then
    // becomes the active page again (its close button and the back key lead on from here), with
    // its banner.
    // While it is open the back key must not take this page away beneath it: like the first-start
    // consent page, the settings are left by answering.
    if (adsManager) adsManager->HideBanner();
    UIPage* page = GetPage();
    const bool backKey = page && page->hideIsByEscape;
    if (page) page->hideIsByEscape = false;
    engine::Ref<PrivacyScreenController> self(this);
    windows->ShowConsentPage([self, backKey] {
        if (!self) return;
        if (UIPage* p = self->GetPage()) {
            p->hideIsByEscape = backKey;
            p->ShowPrevent();
        }
        if (self->adsManager) self->adsManager->ShowBanner();
    });
}

}  // namespace Maroway::UI::PrivacyScreen
