#include "app/ui/screens/consent/consent_screen_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "app/ui/screens/consent/consent_screen_view.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/web_request.h"

namespace Maroway::UI::ConsentScreen {

void ConsentScreenController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<ConsentScreenView>("Consent screen without a consent view");
}

// The page hides itself at its first frame, so this step may first run when the page is shown.
void ConsentScreenController::OnFirstFrame() {
    BaseScreenController::OnFirstFrame();
    if (IsAnswered())
        ShowStoredAnswer();
    else if (auto* v = currentView.Get())
        v->ShowConsentText();
}

void ConsentScreenController::ShowScreen(bool withoutHide) {
    openedAsSettings = IsAnswered();
    if (openedAsSettings) ShowStoredAnswer();
    BaseScreenController::ShowScreen(withoutHide);
}

bool ConsentScreenController::IsAnswered() const {
    return adsManager && !adsManager->NeedShowConsentPage();
}

// Answered before: the user comes to change the answer, so the toggles start from it.
void ConsentScreenController::ShowStoredAnswer() {
    auto* v = currentView.Get();
    if (!v || !adsManager) return;
    if (auto* t = v->AdmobToggle())
        t->SetIsOnWithoutNotify(adsManager->StoredPersonalizeAdsAdmob());
    if (auto* t = v->FallbackAdsToggle())
        t->SetIsOnWithoutNotify(adsManager->StoredPersonalizeAdsFallback());
    v->ShowSettings();
}

// A toggle only changes what accepting will store.
void ConsentScreenController::SubscribeListeners() {
    BaseScreenController::SubscribeListeners();
    auto* v = currentView.Get();
    if (!v) return;
    if (auto* b = v->SettingsButton())
        Keep(b->onClick.AddListener(this, &ConsentScreenController::OnSettingsButtonClick));
    if (auto* b = v->AcceptButton())
        Keep(b->onClick.AddListener(this, &ConsentScreenController::OnAcceptButtonClick));
    if (auto* b = v->AdmobPolicyButton())
        Keep(b->onClick.AddListener(this, &ConsentScreenController::OnAdmobPolicyButtonClick));
    if (auto* b = v->FallbackPolicyButton())
        Keep(b->onClick.AddListener(this, &ConsentScreenController::OnFallbackPolicyButtonClick));
}

// Every run-time listener goes, also those another part may have added.
void ConsentScreenController::UnSubscribeListeners() {
    if (auto* v = currentView.Get()) {
        if (auto* t = v->AdmobToggle()) t->onValueChanged.RemoveAllListeners();
        if (auto* t = v->FallbackAdsToggle()) t->onValueChanged.RemoveAllListeners();
        for (engine::Button* b : {v->SettingsButton(), v->AcceptButton(), v->AdmobPolicyButton(),
                                  v->FallbackPolicyButton()})
            if (b) b->onClick.RemoveAllListeners();
    }
    BaseScreenController::UnSubscribeListeners();
}

void ConsentScreenController::PlayClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
}

void ConsentScreenController::OnSettingsButtonClick() {
    PlayClick();
    if (auto* v = currentView.Get()) v->ShowToggles();
}

void ConsentScreenController::OnAcceptButtonClick() {
    PlayClick();
    auto* v = currentView.Get();
    if (adsManager && v) {
        // Both keys on every acceptance, so the page does not come back at the next start.
        adsManager->SetIsPersonalizeAdsAdmob(v->AdmobToggle() && v->AdmobToggle()->IsOn());
        adsManager->SetIsPersonalizeAdsFallback(v->FallbackAdsToggle() &&
                                                v->FallbackAdsToggle()->IsOn());
    }
    Leave();
}

void ConsentScreenController::Leave() {
    if (auto* windows = windowsManager.Get()) windows->HideConsentPage();
    // A copy: the action may show the page again and set a new one.
    if (auto onClose = OnConsentClose) onClose();
}

// Only the active page answers the key, and not under a popup, as with any page.
void ConsentScreenController::OnUpdate() {
    UIPage* page = GetPage();
    if (!openedAsSettings || !page || UIPageController::ActiveNow() != page) return;
    if (UIPageController::TopPopup() || !GetEngine().GetInput().TakeBackKey()) return;
    Leave();
    const UIPage* now = UIPageController::ActiveNow();
    UIPageController::NoteBackKey(
        "the " + Object().Name() + " page (" +
        (now && now != page ? "back to " + now->Object().Name() : "closed") +
        ", the stored answer kept)");
}

void ConsentScreenController::OnAdmobPolicyButtonClick() {
    PlayClick();
    OpenPolicy(admobPolicyUrl, "admobPolicyUrl");
}

void ConsentScreenController::OnFallbackPolicyButtonClick() {
    PlayClick();
    OpenPolicy(fallbackPolicyUrl, "fallbackPolicyUrl");
}

// The addresses come from the pack: only web pages are handed to the system.
void ConsentScreenController::OpenPolicy(const std::string& url, const char* which) {
    if (!engine::IsHttpUrl(url)) {
        engine::LogError(std::string("Consent: policy address is not an http(s) address; set ") +
                         which + " in the pack -> " + url);
        return;
    }
    GetEngine().OpenUrl(url);
}

}  // namespace Maroway::UI::ConsentScreen
