// The window manager's flows that go through the dispatcher or keep state of their own: the policy
// close with its callback, the help close with and without the interstitial step, the consent page
// over the page beneath. The screens of the other builders are stand-ins of the fixture.
#include <string>

#include "app/ui/screens/consent/consent_screen_controller.h"
#include "tests/app/ui/screens/install_road_fixture.h"

namespace install_road_test {
namespace {

using WindowsManagerTest = InstallRoadTest;

TEST_F(WindowsManagerTest, PolicyCloseRunsOnlyTheLastCallbackOnceInTheNextDispatcherHook) {
    int a = 0, b = 0;
    windows->ShowPolicyScreen([&] { ++a; });
    windows->ShowPolicyScreen([&] { ++b; });
    Run(0.5);
    EXPECT_EQ(ActivePage(), "PrivacyScreen");
    windows->HidePolicyScreen(true);  // no interstitial in the first seconds: the step ends at once
    EXPECT_EQ(b, 0);                  // queued, not run inside the call
    Frames(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_FALSE(Visible("PrivacyScreen"));
    windows->HidePolicyScreen(true);
    Frames(2);
    EXPECT_EQ(b, 1);  // cleared after it ran
}

TEST_F(WindowsManagerTest, PolicyCloseWithoutCallbackKeepsItForALaterClose) {
    int c = 0;
    windows->ShowPolicyScreen([&] { ++c; });
    Run(0.5);
    windows->HidePolicyScreen(false);
    Frames(2);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(ActivePage(), "MainMenu");
    windows->HidePolicyScreen(true);
    Frames(2);
    EXPECT_EQ(c, 1);
}

// The stored callback is cleared before it runs, so one that opens the policy screen again with a
// callback of its own does not lose it.
TEST_F(WindowsManagerTest, PolicyCallbackThatReopensThePolicyScreenKeepsItsNewCallback) {
    int inner = 0;
    windows->ShowPolicyScreen([&] { windows->ShowPolicyScreen([&] { ++inner; }); });
    Run(0.5);
    windows->HidePolicyScreen(true);
    Frames(2);
    EXPECT_EQ(inner, 0);
    windows->HidePolicyScreen(true);
    Frames(2);
    EXPECT_EQ(inner, 1);
}

TEST_F(WindowsManagerTest, PolicyScreenOpensAtTheTopOfItsText) {
    auto* scroll = Find("PrivacyScreen/policyScroll").GetComponent<engine::ScrollView>();
    ASSERT_EQ(windows->PolicyScrollRect(), scroll);
    scroll->SetNormalizedPosition({0, 0});
    windows->ShowPolicyScreen(nullptr);
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1);
}

// Both ways play the help screen's hide transition and only then go back to the page it replaced.
class HelpClose : public InstallRoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HelpClose, GoesBackOnceTheHideTransitionHasPlayed) {
    windows->ShowHelpScreen();
    Run(0.5);
    ASSERT_EQ(ActivePage(), "HelpScreen");
    windows->HideHelpScreen(GetParam());
    Frames(2);
    EXPECT_TRUE(Visible("HelpScreen"));  // the transition is playing
    EXPECT_EQ(ActivePage(), "HelpScreen");
    Run(kHelpFade + 0.1);
    EXPECT_FALSE(Visible("HelpScreen"));
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_TRUE(Visible("MainMenu"));
}

INSTANTIATE_TEST_SUITE_P(, HelpClose, ::testing::Bool(), [](const auto& p) {
    return p.param ? std::string("withAds") : std::string("withoutAds");
});

TEST_F(WindowsManagerTest, ConsentPageLiesOverThePageBeneathAndKeepsItsCloseAction) {
    int closed = 0;
    windows->ShowConsentPage([&] { ++closed; });
    Run(0.5);
    EXPECT_EQ(ActivePage(), "ConsentScreen");
    EXPECT_TRUE(Visible("MainMenu"));
    auto* consent =
        Find("ConsentScreen").GetComponent<Maroway::UI::ConsentScreen::ConsentScreenController>();
    ASSERT_TRUE(consent->OnConsentClose);
    windows->HideConsentPage();
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_EQ(closed, 0);  // the page's accept button runs it, not the window manager
    consent->OnConsentClose();
    EXPECT_EQ(closed, 1);
}

TEST_F(WindowsManagerTest, SavingPopupLiesOverThePageBeneath) {
    OpenInstallPage(1);
    windows->ShowSavingPopup();
    Run(0.5);
    EXPECT_EQ(ActivePage(), "SavingPopup");
    EXPECT_TRUE(Visible("InstallScreen"));
}

// While another install holds the games folder the popup says why it waits; the next install's
// popup opens on "Saving…" again.
TEST_F(WindowsManagerTest, SavingPopupSaysWhenItWaitsForAnotherInstall) {
    OpenInstallPage(1);
    windows->ShowSavingPopup();
    Run(0.5);
    EXPECT_EQ(Text("SavingPopup/text"), "Saving…");
    windows->ShowSavingWaiting();
    EXPECT_EQ(Text("SavingPopup/text"), "Waiting for another install");
    windows->HideSavingPopup();
    Run(0.5);
    windows->ShowSavingPopup();
    EXPECT_EQ(Text("SavingPopup/text"), "Saving…");
}

}  // namespace
}  // namespace install_road_test
