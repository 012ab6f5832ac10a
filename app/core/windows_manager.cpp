#include "app/core/windows_manager.h"

#include <string>

#include "app/ads/ads_manager.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/framework/base_screen_controller.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "app/ui/screens/app_description/app_description_screen_controller.h"
#include "app/ui/screens/consent/consent_screen_controller.h"
#include "app/ui/screens/install/install_screen_controller.h"
#include "app/ui/screens/install/install_screen_result_controller.h"
#include "app/ui/screens/saving/saving_screen_controller.h"
#include "app/ui/screens/universal_message/universal_message_controller.h"
#include "app/ui/screens/watch_ad/watch_ad_screen_controller.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/widgets.h"
#include "platform/l10n/localization.h"

namespace Maroway {

using UI::SavingScreenResult::SaveStatus;

namespace {

// A screen reference the scene left empty: the operation is skipped, never dereferenced.
template <class T> T* Required(const engine::Ref<T>& ref, const char* field) {
    T* target = ref.Get();
    if (!target)
        engine::LogError(std::string("WindowsManager: screen reference not set -> ") + field);
    return target;
}

}  // namespace

// Keeps plain addresses of what the container resolves, so both services must outlive their use
// here.
void WindowsManager::Inject(const di::Container& container) {
    adsManager = &container.Resolve<Ads::AdsManager>();
    pageController = &container.Resolve<UI::UIPageController>();
}

// An unset policy reference passes without a log here; ShowPolicyScreen reports it when the page
// is wanted.
void WindowsManager::OnCreate() {
    // Screens are still switched on at creation (pages switch themselves off in their first frame),
    // so the policy screen's scroll view is found here.
    if (auto* policy = privacyPolicyScreenController.Get())
        policyScrollRect = policy->Object().GetComponentInChildren<engine::ScrollView>();
}

void WindowsManager::OnFirstFrame() {
    auto* main = Required(mainScreenController, "mainScreenController");
    if (!main) return;
    pageController->Show(main->GetPage());
    // The mod list is reached from the main menu and returned to from description and result
    // pages; its way back is the main menu's, never one of those pages again.
    if (auto* list = modSelectionScreemController.Get())
        if (UI::UIPage* page = list->GetPage()) page->backPage = main->GetPage();
}

void WindowsManager::ShowStartMenu() {
    if (auto* c = Required(mainScreenController, "mainScreenController")) c->ShowScreen(false);
}

void WindowsManager::HideStartMenu() {
    if (auto* c = Required(mainScreenController, "mainScreenController")) c->HideScreen({});
}

void WindowsManager::ShowModSelectionScreen() {
    if (auto* c = Required(modSelectionScreemController, "modSelectionScreemController"))
        c->ShowScreen(false);
}

void WindowsManager::HideModSelectionScreen() {
    if (auto* c = Required(modSelectionScreemController, "modSelectionScreemController"))
        c->HideScreen({});
}

// The id is an index into appDescriptionScreens: with three entries 0 to 2 open a page, while -1
// and 3 are only logged.
void WindowsManager::ShowAppDescriptionScreen(int id) {
    if (id >= 0 && static_cast<std::size_t>(id) < appDescriptionScreens.size()) {
        if (auto* c = Required(appDescriptionScreens[static_cast<std::size_t>(id)],
                               "appDescriptionScreens"))
            c->ShowScreen(false);
    } else {
        engine::LogError("Unknown description screen ID -> " + std::to_string(id));
    }
    adsManager->HideBanner();
}

// No id is passed, so the page is left through the page controller, which needs no particular
// description controller. The banner that ShowAppDescriptionScreen hid comes back first.
void WindowsManager::HideAppDescriptionScreen() {
    adsManager->ShowBanner();
    pageController->Hide();
}

void WindowsManager::ShowInstallModScreen(int id) {
    // A popup asked for again on the description while the last ad's report was on its way
    // belongs to the page being left: it goes as its no button would.
    if (auto* popup = watchAdScreenController.Get(); popup && popup->Object().ActiveSelf()) {
        popup->Dismiss();
    }
    adsManager->ShowBanner();
    if (auto* c = Required(installModScreenController, "installModScreenController")) {
        c->Init(id);
        c->ShowScreen(false);
    }
}

void WindowsManager::HideInstallModScreen() {
    if (auto* c = Required(installModScreenController, "installModScreenController"))
        c->HideScreen({});
}

void WindowsManager::ShowInstallModResultScreen() {
    if (auto* c = Required(installModResultScreenController, "installModResultScreenController")) {
        // Set before showing, so the page does not open with the outcome of an earlier saving.
        c->SetSaveStatus(SaveStatus::None, {});
        c->ShowScreen(false);
    }
}

void WindowsManager::ShowInstallHandedOver(const std::string& handler) {
    if (auto* c = Required(installModResultScreenController, "installModResultScreenController"))
        c->SetHandedOver(handler);
}

void WindowsManager::HideInstallModResultScreen() {
    if (auto* c = Required(installModResultScreenController, "installModResultScreenController"))
        c->HideScreen({});
}

void WindowsManager::ShowUniversalMessage(const std::string& localizedKey) {
    auto* c = Required(universalMessageController, "universalMessageController");
    if (!c) return;
    // The key is resolved here, so the controller receives finished text and not the key.
    c->SetMessage(l10n::Localization::Instance().GetString("Translations", localizedKey));
    c->ShowScreenDirectly();
}

void WindowsManager::HideUniversalMessage() {
    if (auto* c = Required(universalMessageController, "universalMessageController"))
        c->HideScreen({});
}

void WindowsManager::ShowConsentPage(Action onConsentShown) {
    auto* c = Required(consentScreenController, "consentScreenController");
    if (!c) {
        // Without the page nobody could ever answer; carry on as if it had been closed.
        if (onConsentShown) onConsentShown();
        return;
    }
    // Despite the parameter's name, the callback is the page's close handler. It is in place
    // before the page can be shown and closed.
    c->OnConsentClose = std::move(onConsentShown);
    c->ShowScreen(true);
}

void WindowsManager::HideConsentPage() {
    if (auto* c = Required(consentScreenController, "consentScreenController")) c->HideScreen({});
}

void WindowsManager::ShowPolicyScreen(Action callback) {
    if (auto* scroll = policyScrollRect.Get()) {
        // Only the vertical part is reset: a position of {0.2, 0.4} left by the last visit becomes
        // {0.2, 1}.
        const engine::Vec2 at = scroll->NormalizedPosition();
        scroll->SetNormalizedPosition({at.x, 1});
    }
    // Replaces a callback still waiting from an earlier opening; an empty one clears it.
    onPolicyScreenClose = std::move(callback);
    if (auto* c = Required(privacyPolicyScreenController, "privacyPolicyScreenController"))
        c->ShowScreen(false);
}

// Hides nothing itself: the page stays until the interstitial's callback has queued
// AfterPolicyAdsJob.
void WindowsManager::HidePolicyScreen(bool withCallback) {
    // The callback may come after this component is gone, so it holds a checked reference instead
    // of a bare this.
    engine::Ref<WindowsManager> self(this);
    adsManager->ShowAdmobInterstitial([self, withCallback] {
        if (self)
            engine::MainThreadDispatcher::Instance().Enqueue(self->AfterPolicyAdsJob(withCallback));
    });
}

// Runs the stored callback first and goes back second. With withCallback false the callback stays
// stored until ShowPolicyScreen replaces it or a later call runs it.
engine::Routine WindowsManager::AfterPolicyAdsJob(bool withCallback) {
    if (withCallback && onPolicyScreenClose) {
        // Cleared before it runs, so a callback that opens the policy screen again keeps its own.
        Action callback = std::move(onPolicyScreenClose);
        // A moved-from std::function is left in an unspecified state, so only this assignment
        // makes it reliably empty.
        onPolicyScreenClose = nullptr;
        callback();
    }
    if (auto* c = Required(privacyPolicyScreenController, "privacyPolicyScreenController"))
        c->GoBack();
    // The co_await makes this function a coroutine, as its return type needs; no work follows the
    // awaited frame.
    co_await engine::NextFrame{};
}

void WindowsManager::ShowHelpScreen() {
    if (auto* c = Required(helpScreenController, "helpScreenController")) c->ShowScreen(false);
}

void WindowsManager::HideHelpScreen(bool withAds) {
    if (withAds) {
        engine::Ref<WindowsManager> self(this);
        adsManager->ShowAdmobInterstitial([self] {
            if (self) engine::MainThreadDispatcher::Instance().Enqueue(self->AfterHelpScreenJob());
        });
        return;
    }
    HideHelpScreenNow();
}

// The help page's second way back (the first is its close's): whichever comes first goes back,
// and this one is void if the page was left or shown again before the transition began or ended.
void WindowsManager::HideHelpScreenNow() {
    auto* c = Required(helpScreenController, "helpScreenController");
    if (!c || !c->WayBackDue()) return;
    engine::Ref<UI::BaseScreenController> help(c);
    c->HideScreen([help] {
        if (help && help->WayBackDue()) help->GoBack();
    });
}

engine::Routine WindowsManager::AfterHelpScreenJob() {
    HideHelpScreenNow();
    co_await engine::NextFrame{};
}

void WindowsManager::HidePrevious() { pageController->Hide(); }

void WindowsManager::ShowSavingPopup() {
    if (auto* c = Required(savingScreenController, "savingScreenController")) c->ShowScreen(true);
}

void WindowsManager::ShowSavingPopupFor(const std::string& modFileName,
                                        const std::string& saveName) {
    if (auto* c = Required(installModResultScreenController, "installModResultScreenController"))
        c->SetAddonFile(modFileName, saveName);
    ShowSavingPopup();
}

void WindowsManager::ShowSavingWaiting() {
    if (auto* c = Required(savingScreenController, "savingScreenController")) c->ShowWaiting();
}

void WindowsManager::HideSavingPopup() { HideSavingPopup(SaveStatus::Successful, {}); }

void WindowsManager::HideSavingPopup(SaveStatus status, const std::string& reason) {
    if (auto* c = Required(savingScreenController, "savingScreenController")) c->HideScreen({});
    if (auto* c = Required(installModResultScreenController, "installModResultScreenController")) {
        const bool success = status == SaveStatus::Successful;
        c->SetSaveStatus(status, reason, success ? MinecraftPlugin::LastInstallWarnings() : "");
        c->ShowScreen(false);
    }
}

void WindowsManager::ShowInstallFailedMessage(const std::string& localizedKey) {
    // Read without Required, since a result page that is not set is no error here. The active
    // check keeps GoBack from being called on a result page that is not open.
    if (auto* result = installModResultScreenController.Get();
        result && result->Object().ActiveSelf())
        result->GoBack();
    ShowUniversalMessage(localizedKey);
}

void WindowsManager::ShowWatchAdPopup(Action shownCallback, Action closedCallback) {
    auto* c = Required(watchAdScreenController, "watchAdScreenController");
    if (!c) {
        // No popup to ask with: go on as its no button would, so the page's ads come back.
        if (closedCallback) closedCallback();
        return;
    }
    c->Show(std::move(shownCallback), std::move(closedCallback));
}

void WindowsManager::HideWatchAdPopup() {
    if (auto* c = Required(watchAdScreenController, "watchAdScreenController")) c->HideScreen({});
}

void WindowsManager::ShowMyAddonsScreen() {
    if (auto* c = Required(myAddonsScreenController, "myAddonsScreenController"))
        c->ShowScreen(false);
}

}  // namespace Maroway
