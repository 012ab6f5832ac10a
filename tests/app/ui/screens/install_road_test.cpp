// The install road on a real scene: the window manager's operations, the mod list, the description
// pages with their native ads, the watch-ad popup, the install pages and their ways back.
#include <functional>
#include <string>

#include "app/ads/native_ads_manager.h"
#include "app/ui/screens/app_description/app_description_screen_controller.h"
#include "app/ui/screens/install/install_screen_controller.h"
#include "app/ui/screens/install/install_screen_result_controller.h"
#include "app/ui/screens/saving_result/saving_screen_result_view.h"
#include "app/ui/screens/universal_message/universal_message_controller.h"
#include "app/ui/screens/watch_ad/watch_ad_screen_controller.h"
#include "platform/adsdk/review/review_service.h"
#include "tests/app/ui/screens/install_road_fixture.h"

namespace install_road_test {
namespace {

using engine::LogLevel;
using Maroway::UI::SavingScreenResult::SaveStatus;

// ---- window manager -----------------------------------------------------------------------------

TEST_F(InstallRoadTest, DescriptionIdPastTheLastPageLogsOnceAndOpensNothing) {
    // The fixture has kMods = 3 mods with ids 0 to 2, so id 3 is the first one without a page. The
    // list must stay the active page, with no description page switched on.
    windows->ShowModSelectionScreen();
    Run(0.5);
    windows->ShowAppDescriptionScreen(kMods);
    Frames(2);
    EXPECT_EQ(LogCount("Unknown description screen ID -> " + std::to_string(kMods)), 1);
    EXPECT_EQ(ActivePage(), "ModSelection");
    for (int i = 0; i < kMods; ++i) EXPECT_FALSE(Visible("AppDescription" + std::to_string(i)));
}

// Only the description page hides the banner (also for an unknown id), only the install page and
// the description page's hide show it; other operations leave it as it was.
struct BannerCase {
    // Also the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    // The state set up before the operation. It is the opposite of shownAfter where a change is
    // expected and the same where the operation must leave the banner alone.
    bool shownBefore;
    std::function<void(Maroway::WindowsManager&)> operation;
    bool shownAfter;
};

class BannerWithAds : public InstallRoadTest, public ::testing::WithParamInterface<BannerCase> {
protected:
    void SetUp() override {
        primaryProfile = "fill";
        InstallRoadTest::SetUp();
    }
};

TEST_P(BannerWithAds, OnlyTheDescriptionAndInstallPagesChangeTheBanner) {
    const BannerCase& c = GetParam();
    // The banner is first brought up and checked even for the cases that start without one. Its
    // absence then comes from HideBanner and not from an ad that had not loaded, so a case
    // expecting it back can succeed.
    adsManager->ShowBanner();
    Run(3);
    ASSERT_TRUE(adsdk::IsBannerShown());
    if (!c.shownBefore) {
        adsManager->HideBanner();
        Run(0.5);
        ASSERT_FALSE(adsdk::IsBannerShown());
    }
    c.operation(*windows);
    Run(0.5);
    EXPECT_EQ(adsdk::IsBannerShown(), c.shownAfter);
}

// The empty first argument leaves the suite without a prefix, and the last one names each test
// after its case, as in BannerWithAds with the ending /descriptionPage.
INSTANTIATE_TEST_SUITE_P(
    , BannerWithAds,
    ::testing::Values(
        BannerCase{"descriptionPage", true, [](auto& w) { w.ShowAppDescriptionScreen(0); }, false},
        BannerCase{"unknownDescriptionId", true,
                   [](auto& w) {
                       // The number of pages is the first id past the last one, so this case stays
                       // out of range if the fixture gets more mods.
                       w.ShowAppDescriptionScreen(static_cast<int>(w.appDescriptionScreens.size()));
                   },
                   false},
        BannerCase{"installPage", false, [](auto& w) { w.ShowInstallModScreen(0); }, true},
        BannerCase{"hideDescriptionPage", false, [](auto& w) { w.HideAppDescriptionScreen(); },
                   true},
        BannerCase{"messagePopupLeavesItOn", true,
                   [](auto& w) { w.ShowUniversalMessage("msg_not_installed"); }, true},
        BannerCase{"watchAdPopupLeavesItOff", false,
                   [](auto& w) { w.ShowWatchAdPopup(nullptr, nullptr); }, false},
        BannerCase{"modListLeavesItOff", false, [](auto& w) { w.ShowModSelectionScreen(); },
                   false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(InstallRoadTest, MessagePopupLiesOverThePageWithoutEnteringThePageStack) {
    // The popup is opened over a description page and not over the main menu, so that a wrong
    // entry in the page stack would show in ActivePage both while the popup is up and after it has
    // closed.
    OpenDescription(1);
    windows->ShowUniversalMessage("msg_not_installed");
    Frames(1);
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Minecraft is not installed");
    EXPECT_EQ(ActivePage(), "AppDescription1");
    Click("UniversalMessage/yesButton");
    EXPECT_FALSE(Visible("UniversalMessage"));
    EXPECT_TRUE(Visible("AppDescription1"));
    EXPECT_EQ(ActivePage(), "AppDescription1");
}

TEST_F(InstallRoadTest, MessageInTheSelectedLocale) {
    auto& l = l10n::Localization::Instance();
    // The locale is selected before the popup opens, and the text is read without running a frame:
    // the message key is translated within ShowUniversalMessage itself.
    l.SetSelectedLocale(l.GetLocale("pt"));
    windows->ShowUniversalMessage("msg_not_installed");
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Minecraft não está instalado");
}

TEST_F(InstallRoadTest, MessageSetWhileThePopupIsOffIsShownAtTheNextOpening) {
    auto* message = Find("UniversalMessage")
                        .GetComponent<Maroway::UI::UniversalMessage::UniversalMessageController>();
    ASSERT_FALSE(Visible("UniversalMessage"));
    // SetMessage is given finished text here, not a translation key. The popup is off at that
    // moment, so the controller has to keep the text until the screen is shown.
    message->SetMessage("Set while off");
    message->ShowScreenDirectly();
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Set while off");
}

// Both buttons run closedCallback first (popup still up, no click yet); only yes asks for the
// rewarded ad, whose failure with no ad anywhere still runs shownCallback.
struct WatchAdButton {
    // The name of the child under WatchAdPopup to click, which also names the test.
    const char* button;
    // How often shownCallback is expected to run: once for yes, not at all for no.
    int shownRuns;
};

class WatchAdButtons : public InstallRoadTest,
                       public ::testing::WithParamInterface<WatchAdButton> {};

TEST_P(WatchAdButtons, ClosedCallbackRunsFirstAndOnlyYesLeadsToShown) {
    int shown = 0, closed = 0;
    bool upWhenClosed = false;
    // Both start at -1, a value the expectations refuse, so a closedCallback that never ran cannot
    // pass as one that saw 0 clicks and 0 shown runs.
    int clicksWhenClosed = -1, shownWhenClosed = -1;
    windows->ShowWatchAdPopup([&] { ++shown; },
                              [&] {
                                  ++closed;
                                  upWhenClosed = Visible("WatchAdPopup");
                                  clicksWhenClosed = clicks;
                                  shownWhenClosed = shown;
                              });
    Frames(1);
    // Reset after the popup has opened, so the count covers the button alone: 0 inside
    // closedCallback and 1 once Click has returned.
    clicks = 0;
    Click(std::string("WatchAdPopup/") + GetParam().button);
    EXPECT_TRUE(upWhenClosed);
    EXPECT_EQ(clicksWhenClosed, 0);
    EXPECT_EQ(shownWhenClosed, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Visible("WatchAdPopup"));
    // The failed rewarded step may need some frames to reach shownCallback. The same wait would
    // bring out a second run of either callback, as both counts are compared exactly.
    Frames(3);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shown, GetParam().shownRuns);
}

INSTANTIATE_TEST_SUITE_P(, WatchAdButtons,
                         ::testing::Values(WatchAdButton{"yesButton", 1},
                                           WatchAdButton{"noButton", 0}),
                         [](const auto& p) { return std::string(p.param.button); });

TEST_F(InstallRoadTest, SavingResultOkButtonShowsOnlyForASuccess) {
    auto* view = Find("SavingResultScreen")
                     .GetComponent<Maroway::UI::SavingScreenResult::SavingScreenResultView>();
    // The button's own active state is read instead of Visible, since the saving result screen is
    // never opened in this test.
    ASSERT_NE(view->OkBtn(), nullptr);
    view->SetButtonOkState(false);
    EXPECT_FALSE(view->OkBtn()->Object().ActiveSelf());
    view->SetButtonOkState(true);
    EXPECT_TRUE(view->OkBtn()->Object().ActiveSelf());
}

TEST_F(InstallRoadTest, WatchAdPopupKeepsOnlyTheLastPairOfCallbacks) {
    int first = 0, second = 0;
    // The popup is asked for twice with no frame and no click between. The second call replaces
    // the first pair without running it, so first stays 0 even for its closed callback.
    windows->ShowWatchAdPopup([&] { ++first; }, [&] { ++first; });
    windows->ShowWatchAdPopup([&] { ++second; }, [&] { ++second; });
    Frames(1);
    EXPECT_EQ(ActivePage(), "MainMenu");  // not a page of the stack
    Click("WatchAdPopup/yesButton");
    Frames(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);  // closed at once, shown when the rewarded step failed
}

// The saving popup's two endings: the result page opens in both, with the success mark only on
// success and the failure mark only on failure; a failure is shown, not logged again (whoever failed has logged it).
struct SavingEnd {
    const char* name;
    SaveStatus status;
    // The plugin's message for a failure. An empty string means there is none, and the log check
    // is then skipped, having nothing to search for.
    const char* reason;
    const char* text;
    // Whether the result page shows its success mark, the sign that tells the two endings apart
    // besides the text.
    bool successMark;
};

class SavingPopupEnds : public InstallRoadTest, public ::testing::WithParamInterface<SavingEnd> {};

TEST_P(SavingPopupEnds, CloseThePopupAndOpenTheResultPage) {
    const SavingEnd& c = GetParam();
    OpenInstallPage(0);
    windows->ShowSavingPopup();
    Run(0.5);
    EXPECT_EQ(ActivePage(), "SavingPopup");
    EXPECT_TRUE(Visible("InstallScreen"));  // stays visible beneath
    windows->HideSavingPopup(c.status, c.reason);
    Run(0.5);
    EXPECT_FALSE(Visible("SavingPopup"));
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), c.text);
    EXPECT_EQ(Visible("InstallResultScreen/successMark"), c.successMark);
    EXPECT_EQ(Visible("InstallResultScreen/failureMark"), !c.successMark);
    if (*c.reason) {
        EXPECT_EQ(LogCount(c.reason), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , SavingPopupEnds,
    ::testing::Values(SavingEnd{"success", SaveStatus::Successful, "", "Installed", true},
                      SavingEnd{"error", SaveStatus::Unsuccessful, "the pack is damaged",
                                "Not installed", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(InstallRoadTest, HideSavingPopupWithoutOutcomeIsASuccess) {
    OpenInstallPage(0);
    windows->ShowSavingPopup();
    // Called without arguments, HideSavingPopup falls back to a successful status with no reason.
    // It follows the opening directly, so closing must also work before a frame has run.
    windows->HideSavingPopup();
    Run(0.5);
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed");
}

// ---- mod list and description pages --------------------------------------------------------------

TEST_F(InstallRoadTest, EachListEntryOpensItsDescriptionPageWithAClick) {
    // Every round goes back to the list from the description page of the round before, so the list
    // has to open again and its entries have to stay clickable. The click count is compared with
    // the value just before, which leaves other sounds out.
    for (int id = 0; id < kMods; ++id) {
        windows->ShowModSelectionScreen();
        Run(0.5);
        const int before = clicks;
        Click("ModSelection/ModItem" + std::to_string(id));
        Run(0.5);
        EXPECT_EQ(clicks, before + 1);
        EXPECT_EQ(ActivePage(), "AppDescription" + std::to_string(id));
        EXPECT_FALSE(Visible("ModSelection"));
    }
}

TEST_F(InstallRoadTest, DescriptionPageOpensScrolledToTheTop) {
    OpenDescription(2);
    auto* scroll = Find("AppDescription2/contentScroll").GetComponent<engine::ScrollView>();
    // A normalized y of 0 is the bottom and 1 the top. The page is left scrolled down, and its
    // next opening must put it back. The check follows the click at once, so the reset belongs to
    // the opening itself.
    scroll->SetNormalizedPosition({0, 0});
    windows->ShowModSelectionScreen();
    Run(0.5);
    Click("ModSelection/ModItem2");
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1);
}

TEST_F(InstallRoadTest, ClosingADescriptionPageReturnsToTheListAfterTheGoBackDelay) {
    OpenDescription(0);
    // Two frames are shorter than the 0.1-second wait, so the description page is still active,
    // and the 0.2 seconds that follow cover it. The list's own close button has no such wait:
    // three frames bring the main menu.
    Click("AppDescription0/closeButton");  // no interstitial in the first seconds: at once
    Frames(2);
    EXPECT_EQ(ActivePage(), "AppDescription0");
    Run(0.2);
    EXPECT_EQ(ActivePage(), "ModSelection");
    Click("ModSelection/closeButton");
    Frames(3);
    EXPECT_EQ(ActivePage(), "MainMenu");
}

// A close that the window manager's page loses before its routine runs navigates nowhere.
TEST_F(InstallRoadTest, ADescriptionPageDestroyedDuringItsGoBackWaitOpensNothing) {
    OpenDescription(0);
    Click("AppDescription0/closeButton");
    Frames(2);  // the routine waits its 0.1 seconds on the dispatcher
    // The waiting routine lives on the dispatcher and not on the page, so it still wakes up after
    // this. It must then notice that its page is gone and leave the list closed.
    engine->GetScene().Destroy(Find("AppDescription0"));
    Run(0.5);
    EXPECT_FALSE(Visible("ModSelection"));
}

TEST_F(InstallRoadTest, BackKeyLeavesTheListAndDescriptionPages) {
    OpenDescription(1);
    // Two frames are enough for each step back here, whereas the description page's close button
    // goes through the go-back wait.
    engine->GetInput().QueueBackKey();
    Frames(2);
    EXPECT_EQ(ActivePage(), "ModSelection");
    engine->GetInput().QueueBackKey();
    Frames(2);
    EXPECT_EQ(ActivePage(), "MainMenu");
}

// ---- watch-ad popup and native ads ------------------------------------------------------------

std::vector<engine::BoxCollider*> Colliders(engine::SceneObject& page) {
    return page.GetComponentsInChildren<engine::BoxCollider>(true);
}

TEST_F(InstallRoadTest, NativeAdTouchAreasAreOffWhileTheWatchAdPopupIsUp) {
    OpenDescription(0);
    auto& page = Find("AppDescription0");
    auto* controller =
        page.GetComponent<Maroway::UI::AppDescriptionScreen::AppDescriptionScreenController>();
    // The page carries two native ads, and each must have touch areas. Without this check the loop
    // over the colliders below could pass with nothing to look at.
    ASSERT_EQ(controller->NativeAds().size(), 2u);
    for (auto& ad : controller->NativeAds()) EXPECT_FALSE(ad->OverlappableItems().empty());
    Click("AppDescription0/installButton");
    EXPECT_TRUE(Visible("WatchAdPopup"));
    Frames(3);
    // The areas are switched off so that a touch meant for the popup cannot land on an ad beneath
    // it. The frames before the check give the page time to switch them on again by mistake.
    for (auto* c : Colliders(page)) EXPECT_FALSE(c->Enabled()) << c->Object().Name();
    Click("WatchAdPopup/noButton");
    EXPECT_FALSE(Visible("WatchAdPopup"));
    EXPECT_EQ(ActivePage(), "AppDescription0");  // no: the road ends here
    Frames(2);
    // On again, except where the header or the install bar lies over the panel.
    int on = 0;
    for (auto* c : Colliders(page)) on += c->Enabled();
    EXPECT_GT(on, 0);
}

TEST_F(InstallRoadTest, WatchAdYesWithNoAdAnywhereStillOpensTheInstallPage) {
    // The base fixture leaves the ad networks without the "fill" profile, so the rewarded ad
    // fails. That failure must not cost the user the install: shownCallback runs all the same and
    // opens the page.
    OpenDescription(2);
    Click("AppDescription2/installButton");
    Click("WatchAdPopup/yesButton");
    EXPECT_FALSE(Visible("WatchAdPopup"));
    Run(0.5);
    EXPECT_EQ(ActivePage(), "InstallScreen");
    EXPECT_EQ(Text("InstallScreen/versionsText"), "1.18 and later");  // versions_3 for mod id 2
}

class WatchAdWithRewarded : public InstallRoadTest {
protected:
    void SetUp() override {
        primaryProfile = "fill";
        InstallRoadTest::SetUp();
    }
};

TEST_F(WatchAdWithRewarded, InstallPageOpensOnlyOnceTheRewardedAdHasEnded) {
    Run(3);  // the rewarded ad has loaded
    OpenDescription(1);
    Click("AppDescription1/installButton");
    Click("WatchAdPopup/yesButton");
    // Half a second would be enough for the install page to open if the popup did not wait. The
    // description page is still active while the ad shows, and the page changes only after
    // WatchRewarded.
    Run(0.5);
    ASSERT_EQ(adsdk::ShowingAdKind(), "rewarded");
    EXPECT_EQ(ActivePage(), "AppDescription1");
    ASSERT_TRUE(adsdk::WatchRewarded());
    Run(0.5);
    EXPECT_EQ(ActivePage(), "InstallScreen");
    EXPECT_EQ(Text("InstallScreen/versionsText"), "1.19 and later");
}

// Closed before its end, the ad installs nothing: the page stays and the message says so.
TEST_F(WatchAdWithRewarded, ARewardedAdClosedEarlyInstallsNothingAndSaysSo) {
    Run(3);
    OpenDescription(1);
    Click("AppDescription1/installButton");
    Click("WatchAdPopup/yesButton");
    Run(0.5);
    ASSERT_TRUE(adsdk::SkipRewarded());
    Run(0.5);
    EXPECT_EQ(ActivePage(), "AppDescription1");
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Not installed: the ad was closed early");
}

// The ways back with a filled network wait for the interstitial to close; the description page's
// way back then waits 0.1 seconds and shows the list with the banner.
TEST_F(WatchAdWithRewarded, WaysBackWaitForTheInterstitialAndTheListComesBackWithTheBanner) {
    adsManager->ShowBanner();  // as the loading screen leaves it
    windows->ShowModSelectionScreen();
    Run(11);  // past the interstitial interval; the banner has loaded
    ASSERT_TRUE(adsdk::IsBannerShown());
    // Opening the description page takes the banner away, so the banner seen at the end was
    // brought back by the way back and is not left over from the start.
    Click("ModSelection/ModItem2");
    Run(0.5);
    EXPECT_EQ(ActivePage(), "AppDescription2");
    EXPECT_FALSE(adsdk::IsBannerShown());

    Click("AppDescription2/closeButton");
    Run(1);
    ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
    EXPECT_EQ(ActivePage(), "AppDescription2");
    // The three frames after this lie within the 0.1-second wait, so the page and the hidden
    // banner are still unchanged. A list that opened straight from the ad's closing would be
    // caught here.
    ASSERT_TRUE(adsdk::CloseShowingAd());
    Frames(3);  // the finish action, then the dispatcher starts the wait
    EXPECT_EQ(ActivePage(), "AppDescription2");
    EXPECT_FALSE(adsdk::IsBannerShown());
    Run(0.2);
    EXPECT_EQ(ActivePage(), "ModSelection");
    EXPECT_TRUE(adsdk::IsBannerShown());
}

TEST_F(WatchAdWithRewarded, ClosingTheListWaitsForTheInterstitialThenShowsTheMainMenu) {
    windows->ShowModSelectionScreen();
    // Eleven seconds carry the test past the interstitial interval. In the first seconds the close
    // would go through with no ad, and there would be nothing to wait for.
    Run(11);
    Click("ModSelection/closeButton");
    Run(1);
    ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
    EXPECT_EQ(ActivePage(), "ModSelection");
    // Unlike the description page, the list goes to the main menu with no further delay, so three
    // frames are enough after the ad has closed.
    ASSERT_TRUE(adsdk::CloseShowingAd());
    Frames(3);
    EXPECT_EQ(ActivePage(), "MainMenu");
}

// ---- install page -----------------------------------------------------------------------------

TEST_F(InstallRoadTest, AutomaticInstallWithTheGameHandsTheCopyToTheSystem) {
    OpenInstallPage(1);
    std::string pageAtOpen;
    native->onOpenContent = [&] { pageAtOpen = ActivePage(); };
    Click("InstallScreen/installModButton");
    EXPECT_EQ(pageAtOpen, "InstallResultScreen") << "the result page opens before the hand-over";
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_TRUE(AddonCopied(1));
    EXPECT_EQ(native->Count("OpenContent"), 1);
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Opened in Game Launcher");
    EXPECT_FALSE(Visible("InstallResultScreen/successMark")) << "handing over is no success yet";
    EXPECT_FALSE(Visible("InstallResultScreen/failureMark")) << "nor a failure";
    EXPECT_FALSE(Visible("UniversalMessage"));
}

// Without another app for the file (or with this app's own importer as its handler) the file
// would come back here or go nowhere: the importer installs it as the manual way does.
TEST_F(InstallRoadTest, AutomaticInstallWithoutAnotherAppInstallsItHereLikeTheManualWay) {
    // An empty handler means that no other app opens the file. The automatic button then takes the
    // manual road: saving popup, copy, ApplyMod, and a result once the plugin reports.
    native->handler = "";
    OpenInstallPage(1);
    Click("InstallScreen/installModButton");
    EXPECT_EQ(ActivePage(), "SavingPopup");
    Run(0.2);
    // An assertion and not an expectation, since calls.back() on the next line needs a recorded
    // call. The search for "Save1" shows that the call was made for mod 1.
    ASSERT_EQ(native->Count("ApplyMod"), 1);
    EXPECT_NE(native->calls.back().find("Save1"), std::string::npos) << native->calls.back();
    EXPECT_EQ(native->Count("OpenContent"), 0);
    EXPECT_TRUE(AddonCopied(1));
    native->ReportSuccess();
    Frames(3);
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed");
    EXPECT_TRUE(Visible("InstallResultScreen/successMark"));
}

// What the result page says for each outcome: the failure's cause comes at the head of the
// plugin's message, and a success fits the kind of add-on.
TEST_F(InstallRoadTest, ResultTextsFollowTheCauseOfAFailureAndTheKindOfASuccess) {
    struct Case {
        const char* file;
        SaveStatus status;
        const char* reason;
        const char* text;
    };
    const Case cases[] = {
        {"a.mcpack", SaveStatus::Successful, "", "Installed"},
        {"a.MCADDON", SaveStatus::Successful, "", "Installed"},
        {"a.mcworld", SaveStatus::Successful, "", "World installed"},
        {"a.mctemplate", SaveStatus::Successful, "", "Template installed"},
        {"a.mcpack", SaveStatus::Unsuccessful, "[addon-unreadable] cannot open it",
         "Add-on missing"},
        {"a.mcpack", SaveStatus::Unsuccessful, "[no-space] Could not write", "Disk full"},
        {"a.mcpack", SaveStatus::Unsuccessful, "[no-permission] Could not write", "No permission"},
        {"a.mcpack", SaveStatus::Unsuccessful, "[games-folder-missing] not found",
         "No game folder"},
        {"a.mcpack", SaveStatus::Unsuccessful,
         "[refused] the newer version 2.0.0 is already installed",
         "Refused: the newer version 2.0.0 is already installed"},
        {"a.mcpack", SaveStatus::Unsuccessful, "[made-up] text", "Not installed"},
        {"a.mcpack", SaveStatus::Unsuccessful, "no room left on the device", "Not installed"},
    };
    for (const auto& c : cases) {
        windows->installModResultScreenController->SetAddonFile(c.file);
        windows->HideSavingPopup(c.status, c.reason);
        Frames(1);
        EXPECT_EQ(Text("InstallResultScreen/resultText"), c.text) << c.file << " " << c.reason;
        EXPECT_EQ(Visible("InstallResultScreen/successMark"), c.status == SaveStatus::Successful)
            << c.reason;
        EXPECT_EQ(Visible("InstallResultScreen/failureMark"), c.status != SaveStatus::Successful)
            << c.reason;
    }
}

TEST_F(InstallRoadTest, AutomaticInstallWithoutTheGameShowsTheMessageAndCopiesNothing) {
    // The game is looked for before anything is copied, so the data folder stays without the
    // add-on and the user stays on the install page.
    native->mcpeInstalled = false;
    OpenInstallPage(1);
    Click("InstallScreen/installModButton");
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Minecraft is not installed");
    EXPECT_EQ(ActivePage(), "InstallScreen");
    EXPECT_FALSE(AddonCopied(1));
    EXPECT_EQ(native->Count("OpenContent"), 0);
}

TEST_F(InstallRoadTest, AutomaticInstallWhoseCopyFailsShowsAnErrorInsteadOfTheResultPage) {
    fs::remove(root / "assets" / "addons" / FileName(2));
    // The copy of an earlier install is still there; it is not what this install would hand on.
    fs::create_directories(root / "data" / "addons");
    // The stale copy makes the case harder: a check that merely finds a file in the data folder
    // would hand on the old add-on. The failed copy has to stop the install before OpenContent.
    std::ofstream(root / "data" / "addons" / FileName(2)) << "stale";
    OpenInstallPage(2);
    Click("InstallScreen/installModButton");
    Run(1);  // past every transition
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Add-on missing");
    EXPECT_FALSE(Visible("InstallResultScreen"));
    EXPECT_EQ(ActivePage(), "InstallScreen");
    EXPECT_TRUE(Visible("InstallScreen"));
    EXPECT_EQ(native->Count("OpenContent"), 0);
}

TEST_F(InstallRoadTest, AutomaticInstallWhoseOpenerFailsShowsAnErrorInsteadOfTheResultPage) {
    // The result page opens before the hand-over, so when OpenContent throws it is already up and
    // has to be taken back. The full second lets transitions end, after which the install page
    // must be active again under the message.
    native->onOpenContent = [] { throw std::runtime_error("no app can open this file"); };
    OpenInstallPage(1);
    Click("InstallScreen/installModButton");
    Run(1);
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "The add-on could not be installed");
    EXPECT_FALSE(Visible("InstallResultScreen"));
    EXPECT_EQ(ActivePage(), "InstallScreen");
    EXPECT_TRUE(LogHas(LogLevel::Error, "Automatic install failed -> "));
    EXPECT_TRUE(LogHas(LogLevel::Error, "no app can open this file"));
}

TEST_F(InstallRoadTest, ManualInstallRunsUnderTheSavingPopupAndEndsOnTheResultPage) {
    OpenInstallPage(0);
    Click("InstallScreen/installModManuallyButton");
    EXPECT_EQ(ActivePage(), "SavingPopup");
    EXPECT_TRUE(Visible("InstallScreen"));
    // ApplyMod is put off by a short wait, so the popup is up while no native call has been made.
    // Running on by 0.2 seconds passes the wait, and the popup then stays until the plugin's
    // report.
    Frames(3);  // under 0.1 s
    EXPECT_EQ(native->Count("ApplyMod"), 0);
    Run(0.2);
    ASSERT_EQ(native->Count("ApplyMod"), 1);
    EXPECT_NE(native->calls.back().find("Save0"), std::string::npos) << native->calls.back();
    EXPECT_TRUE(AddonCopied(0));
    EXPECT_TRUE(Visible("SavingPopup"));  // until the plugin reports
    native->ReportSuccess();
    Frames(3);
    EXPECT_FALSE(Visible("SavingPopup"));
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed");
}

TEST_F(InstallRoadTest, ManualInstallOfAMissingAddonSaysSoNotToFreeSpace) {
    // Deleting the packaged file makes the copy fail before the plugin is called, which is why
    // ApplyMod stays at 0. No report can come then, so the road itself must close the popup and
    // give the cause.
    fs::remove(root / "assets" / "addons" / FileName(0));
    OpenInstallPage(0);
    Click("InstallScreen/installModManuallyButton");
    Run(0.3);
    EXPECT_EQ(native->Count("ApplyMod"), 0);
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Add-on missing");
}

TEST_F(InstallRoadTest, ManualInstallReportedAsFailedDoesNotLookLikeSuccess) {
    OpenInstallPage(0);
    Click("InstallScreen/installModManuallyButton");
    Run(0.2);
    // The message has no bracketed tag, so the page shows the general text and does not guess a
    // full disk from the wording. The app adds no log entry of its own, as the count of 0 checks.
    native->ReportError("no room left on the device");
    Frames(3);
    EXPECT_FALSE(Visible("SavingPopup"));
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Not installed");
    EXPECT_FALSE(Visible("InstallResultScreen/successMark"));
    EXPECT_EQ(LogCount("no room left on the device"), 0) << "the plugin logs its own failures";
}

TEST_F(InstallRoadTest, ManualInstallWhoseNativeCallFailsClosesThePopupAsFailed) {
    // The fake records the call and then throws, so ApplyMod counts as 1 although it failed. The
    // popup must be closed by the code that made the call, and here that code also logs the
    // failure, exactly once.
    native->applyModError = "the importer could not start";
    OpenInstallPage(0);
    Click("InstallScreen/installModManuallyButton");
    Run(0.2);
    ASSERT_EQ(native->Count("ApplyMod"), 1);
    Frames(3);
    EXPECT_FALSE(Visible("SavingPopup")) << "no report will ever come";
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Not installed");
    EXPECT_TRUE(LogHas(LogLevel::Error, "Manual install failed -> "));
    EXPECT_EQ(LogCount("the importer could not start"), 1);
}

// A failure of the manual way is logged once, by the step that met it, however many hands its
// message passes through on the way to the result page.
TEST_F(InstallRoadTest, AManualInstallFailureIsLoggedOnce) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string logged;  // a part of the failure's message
    };
    // In this order: the add-on stays missing.
    const Case cases[] = {
        {"the plugin cannot be called",
         [this] { native->applyModError = "the importer could not start"; },
         "the importer could not start"},
        {"the packaged add-on is missing",
         [this] { fs::remove(root / "assets" / "addons" / FileName(0)); }, FileName(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        OpenInstallPage(0);
        // Cleared after the page has opened and just before the click, so the count of 1 covers
        // this install alone and no entry of the round before.
        capture->Clear();
        Click("InstallScreen/installModManuallyButton");
        Run(0.3);
        ASSERT_EQ(ActivePage(), "InstallResultScreen");
        EXPECT_EQ(LogCount(c.logged), 1);
        EXPECT_FALSE(Visible("InstallResultScreen/successMark"));
        Click("InstallResultScreen/backToModsButton");
        Run(0.5);
    }
}

// What went wrong without stopping the install comes with the plugin's success: the page shows it
// under the success text, framed in the user's language with the plugin's own words inside, and
// logs nothing more. The next install starts without it; a pack without the frame shows it bare.
TEST_F(InstallRoadTest, ASuccessWithWarningsShowsThemUnderTheSuccessText) {
    // Two warnings on two lines, as one message. The page has to keep the line break and show them
    // word for word in each language.
    const std::string warnings =
        "the add-on was installed, but could not remove \"/games/resource_packs/.maroway-new.1.Pack\"\n"
        "could not remove \"/games/behavior_packs/.maroway-new.2.Pack\"";
    // The fixture's table has no install_result_warnings row, so it is added here. Later the plain
    // table is put back to show the warnings without a frame.
    UseTranslations(
        (std::string(kTranslations) +
         "install_result_warnings,Please note: {0},Обратите внимание: {0},Atenção: {0}\n")
            .c_str());
    OpenInstallPage(0);
    capture->Clear();
    Click("InstallScreen/installModManuallyButton");
    Run(0.2);
    ASSERT_EQ(native->Count("ApplyMod"), 1);
    // Invoked directly because ReportSuccess sends no argument, and the warnings travel as the
    // argument of onSuccess.
    native->callback->Invoke("onSuccess", {warnings});
    Frames(3);
    ASSERT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_TRUE(Visible("InstallResultScreen/successMark"));
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed\n\nPlease note: " + warnings);
    EXPECT_EQ(LogCount("could not remove"), 0) << "the plugin has logged them";

    auto& l10n = l10n::Localization::Instance();
    const std::pair<const char*, std::string> framed[] = {
        {"ru", "Установлено\n\nОбратите внимание: "}, {"pt", "Instalado\n\nAtenção: "}};
    for (const auto& [locale, head] : framed) {
        l10n.SetSelectedLocale(l10n.GetLocale(locale));
        // Closing the popup again makes the result page word its text anew in the language just
        // selected, from the warnings it still keeps. The frame around them changes with the
        // language, but the plugin's words do not.
        windows->HideSavingPopup();
        Frames(1);
        EXPECT_EQ(Text("InstallResultScreen/resultText"), head + warnings) << locale;
    }
    l10n.SetSelectedLocale(l10n.GetLocale("en"));

    UseTranslations(kTranslations);
    windows->HideSavingPopup();
    Frames(1);
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed\n\n" + warnings);

    Click("InstallResultScreen/backToModsButton");
    Run(0.5);
    // A second install, of another mod, whose success comes without an argument. The kept warnings
    // must be gone by then, so the text is "Installed" alone. ApplyMod counts 2 because the fake's
    // record runs through the whole test.
    OpenInstallPage(1);
    Click("InstallScreen/installModManuallyButton");
    Run(0.2);
    ASSERT_EQ(native->Count("ApplyMod"), 2);
    native->ReportSuccess();
    Frames(3);
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed");
}

// The page's routines run on the dispatcher and outlive it; the install under way goes on, and a
// failing one still closes the popup.
TEST_F(InstallRoadTest, AnInstallPageDestroyedWhileItsRoutinesWaitLeavesThemHarmless) {
    native->applyModError = "the importer could not start";
    OpenInstallPage(0);
    Click("InstallScreen/installModManuallyButton");
    // The page is pointed at mod 1 while the install of mod 0 is still waiting. "Save0" in the
    // call further down shows that the routine took its mod when the button was clicked and does
    // not ask the page later.
    Find("InstallScreen")
        .GetComponent<Maroway::UI::InstallScreen::InstallScreenController>()
        ->Init(1);
    Frames(1);
    // From here the routines have no page to go back to. They must still copy, call the plugin,
    // meet its failure and close the popup, without touching the destroyed controller.
    engine->GetScene().Destroy(Find("InstallScreen"));
    Run(0.3);
    ASSERT_EQ(native->Count("ApplyMod"), 1);
    EXPECT_NE(native->calls.back().find("Save0"), std::string::npos) << native->calls.back();
    EXPECT_FALSE(Visible("SavingPopup"));
    EXPECT_EQ(ActivePage(), "InstallResultScreen");
    EXPECT_EQ(Text("InstallResultScreen/resultText"), "Not installed");
}

// ---- back key under popups ---------------------------------------------------------------------

// Under a popup the back key never reaches the page beneath: the watch-ad popup closes as its no
// button does (the page's native ads take touches again, no rewarded ad, no install page), the
// message popup as its OK button, and the saving popup holds it while the install runs.
enum class PopupRoad { WatchAd, Message, Saving };

struct PopupBack {
    const char* name;
    // The road chooses both how the popup is brought up and what is checked after the press.
    PopupRoad road;
    const char* popup;
    const char* page;  // the active page before the press and after it
    // True for the saving popup alone. It is a page of the stack, so its case names SavingPopup as
    // the active page too, while the other two popups lie over a page that stays active.
    bool staysUp;
};

class BackKeyUnderAPopup : public InstallRoadTest,
                           public ::testing::WithParamInterface<PopupBack> {};

TEST_P(BackKeyUnderAPopup, NeverReachesThePageBeneath) {
    const PopupBack& c = GetParam();
    switch (c.road) {
        case PopupRoad::WatchAd:
            OpenDescription(0);
            Click("AppDescription0/installButton");
            break;
        case PopupRoad::Message:
            native->mcpeInstalled = false;
            OpenInstallPage(0);
            Click("InstallScreen/installModButton");
            break;
        case PopupRoad::Saving:
            OpenInstallPage(0);
            Click("InstallScreen/installModManuallyButton");
            break;
    }
    Frames(2);
    ASSERT_TRUE(Visible(c.popup));
    ASSERT_EQ(ActivePage(), c.page);
    // Reset after the road has been walked, since the buttons clicked on the way count as well.
    clicks = 0;

    engine->GetInput().QueueBackKey();
    Frames(1);
    EXPECT_EQ(Visible(c.popup), c.staysUp);
    EXPECT_EQ(clicks, c.staysUp ? 0 : 1) << "a close plays its button's click";
    // Gives a delayed step back time to show itself if the key did reach the page beneath. On the
    // saving road it also passes the short wait before ApplyMod, which is counted below.
    Run(0.5);
    EXPECT_EQ(ActivePage(), c.page);
    EXPECT_TRUE(Visible(c.page));
    EXPECT_FALSE(Visible("ModSelection"));

    switch (c.road) {
        case PopupRoad::WatchAd: {
            int on = 0;
            for (auto* collider : Colliders(Find("AppDescription0"))) on += collider->Enabled();
            EXPECT_GT(on, 0) << "the native ads take touches again";
            // The next press is the page's again, and the popup asked anew opens the install page
            // from its own description page.
            Click("AppDescription0/installButton");
            Click("WatchAdPopup/yesButton");
            Run(0.5);
            EXPECT_EQ(ActivePage(), "InstallScreen");
            // The popup is gone now, so the same key works for the install page and leads back to
            // the description page it was opened from.
            engine->GetInput().QueueBackKey();
            Run(0.5);
            EXPECT_EQ(ActivePage(), "AppDescription0");
            break;
        }
        case PopupRoad::Message: EXPECT_EQ(native->Count("OpenContent"), 0); break;
        case PopupRoad::Saving:
            ASSERT_EQ(native->Count("ApplyMod"), 1) << "the install goes on";
            EXPECT_TRUE(Visible("InstallScreen"));
            // The held back key must not have cancelled anything: the plugin's report still closes
            // the popup and ends on the result page.
            native->ReportSuccess();
            Frames(3);
            EXPECT_FALSE(Visible("SavingPopup"));
            EXPECT_EQ(ActivePage(), "InstallResultScreen");
            EXPECT_EQ(Text("InstallResultScreen/resultText"), "Installed");
            EXPECT_FALSE(Visible("AppDescription0"));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(, BackKeyUnderAPopup,
                         ::testing::Values(PopupBack{"watchAdClosesAsNo", PopupRoad::WatchAd,
                                                     "WatchAdPopup", "AppDescription0", false},
                                           PopupBack{"messageClosesAsOk", PopupRoad::Message,
                                                     "UniversalMessage", "InstallScreen", false},
                                           PopupBack{"savingHoldsIt", PopupRoad::Saving,
                                                     "SavingPopup", "SavingPopup", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(InstallRoadTest, RateUsOnBothPagesPlaysTheClickAndStartsItsOwnReviewRequest) {
    OpenInstallPage(1);
    int before = clicks;
    Click("InstallScreen/rateUsButton");
    EXPECT_EQ(clicks, before + 1);
    EXPECT_EQ(adsdk::review::ReviewService::ClientsCreated(), 1);
    Click("InstallScreen/installModButton");
    ASSERT_EQ(ActivePage(), "InstallResultScreen");
    before = clicks;
    Click("InstallResultScreen/rateUsButton");
    EXPECT_EQ(clicks, before + 1);
    EXPECT_EQ(adsdk::review::ReviewService::ClientsCreated(), 2);
    Run(2);
    EXPECT_EQ(LogCount("Review flow result -> "), 2);
    EXPECT_FALSE(Visible("UniversalMessage")) << "a review that opened says nothing";
}

// What the desktop could not open is said in the message popup: a review with no store (or
// another failure), an address no app opened.
TEST_F(InstallRoadTest, ExternalActionsThatFailSayItInTheMessagePopup) {
    using adsdk::review::ReviewErrorCode;
    struct Case {
        ReviewErrorCode request, launch;
        const char* text;
    } cases[] = {
        {ReviewErrorCode::StoreNotFound, ReviewErrorCode::NoError, "No store"},
        {ReviewErrorCode::NoError, ReviewErrorCode::InternalError, "Rating failed"},
    };
    OpenInstallPage(1);
    for (const auto& c : cases) {
        adsdk::review::ReviewService::Settings().requestError = c.request;
        adsdk::review::ReviewService::Settings().launchError = c.launch;
        Click("InstallScreen/rateUsButton");
        Run(1);
        EXPECT_TRUE(Visible("UniversalMessage")) << c.text;
        EXPECT_EQ(Text("UniversalMessage/messageText"), c.text);
        Click("UniversalMessage/yesButton");
        Run(0.5);
        EXPECT_FALSE(Visible("UniversalMessage"));
    }
    engine->UrlFailed("https://example.com/more", "xdg-open exited with 3");
    Frames(1);
    EXPECT_TRUE(Visible("UniversalMessage"));
    EXPECT_EQ(Text("UniversalMessage/messageText"), "Not opened: https://example.com/more");
    EXPECT_EQ(ActivePage(), "InstallScreen");
}

// The result page opens over the install page with its backdrop opaque from its first frame: the
// install page's texts never show through it.
TEST_F(InstallRoadTest, TheResultPageCoversTheInstallPageFromItsFirstFrame) {
    OpenInstallPage(0);
    windows->ShowSavingPopup();
    Run(0.5);
    windows->HideSavingPopup(SaveStatus::Successful, "");
    for (int frame = 0; frame < 10 && !Visible("InstallResultScreen"); ++frame) Frames(1);
    ASSERT_TRUE(Visible("InstallResultScreen"));
    EXPECT_TRUE(Visible("InstallScreen"));  // beneath, until the way back
    EXPECT_FLOAT_EQ(Find("InstallResultScreen").GetComponent<engine::Image>()->color.a, 1.0f);
}

TEST_F(InstallRoadTest, BackToModsSwitchesBothInstallPagesOffWithoutAClick) {
    OpenInstallPage(1);
    Click("InstallScreen/installModButton");
    // Taken after the install button's click, so it isolates the back button. The install page
    // still lies beneath the result page, and leaving it on would let it show behind the mod list.
    const int before = clicks;
    Click("InstallResultScreen/backToModsButton");
    Frames(3);
    EXPECT_EQ(clicks, before);
    EXPECT_FALSE(Visible("InstallScreen"));
    EXPECT_FALSE(Visible("InstallResultScreen"));
    EXPECT_EQ(ActivePage(), "ModSelection");
}

TEST_F(InstallRoadTest, InstallPageBackReturnsToTheDescriptionPage) {
    OpenInstallPage(2);
    const int before = clicks;
    Click("InstallScreen/backButton");
    EXPECT_EQ(clicks, before + 1);
    // The way back is not immediate, so the page is checked after 0.3 seconds. The click has been
    // counted before that, at the press.
    Run(0.3);
    EXPECT_EQ(ActivePage(), "AppDescription2");
    EXPECT_FALSE(Visible("InstallScreen"));
}

}  // namespace
}  // namespace install_road_test
