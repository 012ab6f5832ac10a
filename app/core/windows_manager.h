// The navigation hub: holds every screen's controller and performs each screen transition as a short
// sequence of controller operations, sometimes with a banner change or an interstitial. Screens never
// reach each other; they ask the window manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/screens/saving_result/save_status.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "platform/di/container.h"

namespace engine {
class ScrollView;
}

namespace Maroway {

namespace Ads {
class AdsManager;
}
namespace UI {
class BaseScreenController;
class UIPageController;
namespace ConsentScreen {
class ConsentScreenController;
}
namespace AppDescriptionScreen {
class AppDescriptionScreenController;
}
namespace WatchAdScreen {
class WatchAdScreenController;
}
namespace SavingScreen {
class SavingScreenController;
}
namespace InstallScreen {
class InstallScreenController;
class InstallScreenResultController;
}  // namespace InstallScreen
namespace UniversalMessage {
class UniversalMessageController;
}
}  // namespace UI

class WindowsManager : public engine::Component, public di::Injectable {
public:
    using Action = std::function<void()>;

    // Screen references, set in the scene.
    engine::Ref<UI::BaseScreenController> mainScreenController;
    engine::Ref<UI::BaseScreenController> privacyPolicyScreenController;
    engine::Ref<UI::ConsentScreen::ConsentScreenController> consentScreenController;
    engine::Ref<UI::BaseScreenController> modSelectionScreemController;
    std::vector<engine::Ref<UI::AppDescriptionScreen::AppDescriptionScreenController>>
        appDescriptionScreens;
    engine::Ref<UI::WatchAdScreen::WatchAdScreenController> watchAdScreenController;
    engine::Ref<UI::BaseScreenController> helpScreenController;
    engine::Ref<UI::SavingScreen::SavingScreenController> savingScreenController;
    engine::Ref<UI::InstallScreen::InstallScreenController> installModScreenController;
    engine::Ref<UI::InstallScreen::InstallScreenResultController> installModResultScreenController;
    engine::Ref<UI::UniversalMessage::UniversalMessageController> universalMessageController;
    engine::Ref<UI::BaseScreenController> myAddonsScreenController;  // may be absent

    void Inject(const di::Container& container) override;

    void ShowStartMenu();
    void HideStartMenu();
    void ShowModSelectionScreen();
    void HideModSelectionScreen();
    void ShowAppDescriptionScreen(int id);
    void HideAppDescriptionScreen();
    void ShowInstallModScreen(int id);
    void HideInstallModScreen();
    // The result page of an automatic install: the add-on was handed to the system; once it is
    // in another app's hands, ShowInstallHandedOver names that app. This class alone writes the
    // result page.
    void ShowInstallModResultScreen();
    void ShowInstallHandedOver(const std::string& handler);
    void HideInstallModResultScreen();
    void ShowUniversalMessage(const std::string& localizedKey);
    void HideUniversalMessage();
    void ShowConsentPage(Action onConsentShown);
    void HideConsentPage();
    void ShowPolicyScreen(Action callback);
    void HidePolicyScreen(bool withCallback);
    void ShowHelpScreen();
    void HideHelpScreen(bool withAds);
    void HidePrevious();
    void ShowSavingPopup();
    // The saving popup for an add-on installed here: its file and the folder name its packs take,
    // which the result page then speaks of.
    void ShowSavingPopupFor(const std::string& modFileName, const std::string& saveName);
    // The import waits for another install into the same games folder: the popup says so.
    void ShowSavingWaiting();
    // Hides the saving popup and opens the install-result page as a success.
    void HideSavingPopup();
    // The same, with the importer's outcome: the result page shows success only when it was one,
    // with the warnings the plugin reported along with it; a failure's reason goes to the log.
    void HideSavingPopup(UI::SavingScreenResult::SaveStatus status, const std::string& reason);
    // An automatic install whose add-on could not be handed on: back from the result page to the
    // install page, and the localised error in the message popup.
    void ShowInstallFailedMessage(const std::string& localizedKey);
    void ShowWatchAdPopup(Action shownCallback, Action closedCallback);
    void HideWatchAdPopup();
    // What is installed in the games folder, from the main menu.
    void ShowMyAddonsScreen();

    engine::ScrollView* PolicyScrollRect() const { return policyScrollRect.Get(); }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    engine::Routine AfterPolicyAdsJob(bool withCallback);
    engine::Routine AfterHelpScreenJob();
    void HideHelpScreenNow();

    engine::Ref<engine::ScrollView> policyScrollRect;
    Action onPolicyScreenClose;
    Ads::AdsManager* adsManager = nullptr;
    UI::UIPageController* pageController = nullptr;
};

}  // namespace Maroway
