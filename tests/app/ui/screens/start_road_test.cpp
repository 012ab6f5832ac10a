// The start road on a real scene: the loading screen with and without the consent page, the
// consent page's toggles and answers, the main menu's ways, sound switch and language header, the
// loading label's dot cycle, and the help and privacy screens with their ways back.
#include <cctype>
#include <string>
#include <vector>

#include "app/ads/ads_manager.h"
#include "app/ui/screens/consent/consent_screen_controller.h"
#include "app/ui/screens/loading/loading_screen_controller.h"
#include "app/ui/screens/loading/loading_text_animator.h"
#include "app/ui/screens/main_menu/base_screen_controller_with_header.h"
#include "platform/adsdk/primary_ads.h"
#include "platform/l10n/localized_text.h"
#include "tests/app/ui/screens/start_road_fixture.h"

namespace start_road_test {
namespace {

using Maroway::UI::BaseScreenControllerWithHeader;

bool IsPercent(const std::string& text) {
    if (text.size() < 2 || text.size() > 3) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// ---- loading screen and consent page ----------------------------------------------------------

TEST_F(StartRoadTest, FirstStartOpensTheConsentPageOverTheLoadingScreenAndWaits) {
    Start();
    EXPECT_TRUE(Visible("ConsentScreen"));
    EXPECT_TRUE(Visible("LoadingScreen"));  // stays visible beneath
    EXPECT_FALSE(Visible("LoadingScreen/preloaderOverlay"));
    EXPECT_EQ(ActivePage(), "ConsentScreen");
    Frames(1);  // the consent page's own first frame comes after it was shown
    EXPECT_TRUE(Visible("ConsentScreen/mainSubPage"));
    EXPECT_FALSE(Visible("ConsentScreen/settingsSubPage"));
    EXPECT_FALSE(Visible("ConsentScreen/settingsTextHeader"));
    // Nothing times out while the user has not answered.
    Run(20);
    EXPECT_TRUE(Visible("ConsentScreen"));
    EXPECT_FALSE(Visible("MainMenu"));
    EXPECT_EQ(Text("LoadingScreen/progressText"), "");
    EXPECT_EQ(Pref("IsAdmobNpa"), "<none>");
}

// The button names where it leads: the settings, or the text again.
TEST_F(StartRoadTest, SettingsTwiceShowsTheTogglesThenTheConsentTextAgain) {
    Start();
    Frames(1);
    auto labelKey = [this] {
        return Find("ConsentScreen/settingsButton")
            .GetComponentInChildren<l10n::LocalizedText>(true)
            ->key;
    };
    EXPECT_EQ(labelKey(), "consent_settings");
    Click("ConsentScreen/settingsButton");
    EXPECT_TRUE(Visible("ConsentScreen/settingsSubPage"));
    EXPECT_TRUE(Visible("ConsentScreen/settingsTextHeader"));
    EXPECT_FALSE(Visible("ConsentScreen/mainSubPage"));
    EXPECT_EQ(labelKey(), "consent_show_text");
    Click("ConsentScreen/settingsButton");
    EXPECT_FALSE(Visible("ConsentScreen/settingsSubPage"));
    EXPECT_FALSE(Visible("ConsentScreen/settingsTextHeader"));
    EXPECT_TRUE(Visible("ConsentScreen/mainSubPage"));
    EXPECT_EQ(labelKey(), "consent_settings");
    EXPECT_EQ(LogCount("SHOW TOGGLES"), 2);
    EXPECT_EQ(clicks, 2);
}

// Only an answer counts: toggles flipped and left are no consent, and the next start asks again.
TEST_F(StartRoadTest, TogglesStoreNothingUntilAcceptAndAStartWithoutAnAnswerAsksAgain) {
    Start();
    Frames(1);
    Click("ConsentScreen/settingsButton");
    Click("ConsentScreen/admobToggle");
    Click("ConsentScreen/fallbackAdsToggle");
    Click("ConsentScreen/fallbackAdsToggle");
    EXPECT_EQ(Pref("IsAdmobNpa"), "<none>");
    EXPECT_EQ(Pref("IsFallbackAdsConsent"), "<none>");
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("gdpr", "consent"),
              "false");                     // as restored at start-up
    EXPECT_TRUE(Visible("ConsentScreen"));  // a toggle never closes the page
    EXPECT_TRUE(adsManager->NeedShowConsentPage());

    Start();
    Frames(1);
    EXPECT_EQ(ActivePage(), "ConsentScreen");
    EXPECT_TRUE(Visible("ConsentScreen/mainSubPage"));
    EXPECT_TRUE(
        ToggleOn("ConsentScreen/admobToggle"));  // the scene's state again, not the flipped one
}

// The ad settings reached from the privacy page: the consent page over it, on the toggles that
// show the stored answer; accepting a change stores it, both networks get it with their next
// requests, and the privacy page is the active page again.
TEST_F(StartRoadTest, TheAdSettingsOnThePrivacyPageChangeTheAnswerForTheNextRequests) {
    StartOnMainMenu();
    Click("MainMenu/policyButton");
    Run(1);
    ASSERT_EQ(ActivePage(), "PrivacyScreen");
    clicks = 0;
    Click("PrivacyScreen/adSettingsButton");
    Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ActivePage(), "ConsentScreen");
    EXPECT_TRUE(Visible("PrivacyScreen"));
    EXPECT_TRUE(Visible("ConsentScreen/settingsSubPage"));
    EXPECT_FALSE(Visible("ConsentScreen/mainSubPage"));
    EXPECT_TRUE(ToggleOn("ConsentScreen/admobToggle"));
    EXPECT_TRUE(ToggleOn("ConsentScreen/fallbackAdsToggle"));

    Click("ConsentScreen/admobToggle");
    Click("ConsentScreen/fallbackAdsToggle");
    EXPECT_EQ(Pref("IsAdmobNpa"), "0");
    Click("ConsentScreen/acceptButton");
    EXPECT_EQ(Pref("IsAdmobNpa"), "1");
    EXPECT_EQ(Pref("IsFallbackAdsConsent"), "false");
    EXPECT_EQ(adsManager->CreateAdRequest().extras.at("npa"), "1");
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("gdpr", "consent"), "false");
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("privacy", "consent"), "false");
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_EQ(ActivePage(), "PrivacyScreen");
    Run(1);
    EXPECT_TRUE(Visible("PrivacyScreen"));

    // Opened again, the toggles show the changed answer; the next start does not ask.
    Click("PrivacyScreen/adSettingsButton");
    Frames(1);
    EXPECT_FALSE(ToggleOn("ConsentScreen/admobToggle"));
    EXPECT_FALSE(ToggleOn("ConsentScreen/fallbackAdsToggle"));
    Start();
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_EQ(ActivePage(), "LoadingScreen");
}

TEST_F(StartRoadTest, AcceptRunsTheActionOnceThePageIsHiddenAndWithoutOneOnlyStoresAndHides) {
    Start();
    Frames(1);
    auto* consent =
        Find("ConsentScreen").GetComponent<Maroway::UI::ConsentScreen::ConsentScreenController>();
    ASSERT_NE(consent, nullptr);
    std::vector<bool> visibleWhenRun;
    consent->OnConsentClose = [&] { visibleWhenRun.push_back(Visible("ConsentScreen")); };
    Click("ConsentScreen/acceptButton");
    EXPECT_EQ(visibleWhenRun, std::vector<bool>{false});

    engine->Prefs().DeleteKey("IsAdmobNpa");
    windows->ShowConsentPage(nullptr);
    Frames(1);
    ASSERT_TRUE(Visible("ConsentScreen"));
    Click("ConsentScreen/acceptButton");
    EXPECT_EQ(Pref("IsAdmobNpa"), "0");
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_EQ(visibleWhenRun.size(), 1u);
}

// What acceptance stores for each pair of toggle states (the scene starts both on).
struct Answer {
    const char* name;
    bool admob;
    bool fallback;
    const char* npa;
    const char* fallbackConsent;
};

class ConsentAnswers : public StartRoadTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(ConsentAnswers, AcceptStoresBothKeysClosesThePageAndStartsLoading) {
    const Answer& a = GetParam();
    Start();
    Frames(1);
    if (!a.admob || !a.fallback) Click("ConsentScreen/settingsButton");
    if (!a.admob) Click("ConsentScreen/admobToggle");
    if (!a.fallback) Click("ConsentScreen/fallbackAdsToggle");
    Click("ConsentScreen/acceptButton");
    EXPECT_EQ(Pref("IsAdmobNpa"), a.npa);
    EXPECT_EQ(Pref("IsFallbackAdsConsent"), a.fallbackConsent);
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_FALSE(adsManager->NeedShowConsentPage());
    // The timer starts only now: progress shows after its first second.
    Run(1.2);
    EXPECT_TRUE(IsPercent(Text("LoadingScreen/progressText")))
        << Text("LoadingScreen/progressText");
    Run(7);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_FALSE(Visible("LoadingScreen"));
}

INSTANTIATE_TEST_SUITE_P(, ConsentAnswers,
                         ::testing::Values(Answer{"both_on_untouched", true, true, "0", "true"},
                                           Answer{"both_off", false, false, "1", "false"},
                                           Answer{"primary_off", false, true, "1", "true"},
                                           Answer{"secondary_off", true, false, "0", "false"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StartRoadTest, AnsweredConsentIsNotAskedAgainAfterARestart) {
    Start();
    Frames(1);
    Click("ConsentScreen/acceptButton");
    Run(8);
    Start();
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_EQ(ActivePage(), "LoadingScreen");
}

TEST_F(StartRoadTest, ConsentStoredSkipsThePageAndTheOverlayGoesOffAfterOneSecond) {
    primaryProfile = "fill";
    adsdk::SetProfiles(primaryProfile, secondaryProfile);
    Start(&StartRoadTest::ConsentStored);
    EXPECT_FALSE(Visible("ConsentScreen"));
    EXPECT_TRUE(Visible("LoadingScreen/preloaderOverlay"));
    Run(0.9);
    EXPECT_TRUE(Visible("LoadingScreen/preloaderOverlay"));
    Run(0.2);
    EXPECT_FALSE(Visible("LoadingScreen/preloaderOverlay"));
    // A filled interstitial ends the load attempt long before the timer.
    Run(2);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_TRUE(Visible("MainMenu"));
    EXPECT_FALSE(Visible("LoadingScreen"));
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");  // loaded, never shown during loading
    Run(1);
    EXPECT_TRUE(adsdk::IsBannerShown());
}

TEST_F(StartRoadTest, TimerHandsOverWhenTheFinishActionNeverComesWithRisingTwoDigitProgress) {
    Start(&StartRoadTest::ConsentStored);
    // A later request replaces the loading screen's finish action (which the ads manager takes in
    // the frame after the start), so only the timer is left.
    Frames(1);
    adsManager->ShowAdmobInterstitial([] {});
    auto* loading =
        Find("LoadingScreen").GetComponent<Maroway::UI::LoadingScreen::LoadingScreenController>();
    ASSERT_NE(loading, nullptr);
    EXPECT_FLOAT_EQ(loading->TargetTime(), 6);
    std::vector<std::string> shown;
    while (Visible("LoadingScreen") && engine->GetTime().time < 10) {
        const std::string text = Text("LoadingScreen/progressText");
        if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
        Frames(1);
    }
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_NEAR(engine->GetTime().time, 7, 0.1);  // one second, then targetTime
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "00");
    int last = -1;
    for (const auto& text : shown) {
        EXPECT_TRUE(IsPercent(text)) << text;
        EXPECT_GT(std::stoi(text), last);
        last = std::stoi(text);
    }
    EXPECT_GE(last, 100);
    EXPECT_LE(last, 101);
    EXPECT_FALSE(loading->IsRotating());
}

TEST_F(StartRoadTest, FinishActionHandsOverOnceAndStopsTheTimer) {
    Start(&StartRoadTest::ConsentStored);
    auto* loading =
        Find("LoadingScreen").GetComponent<Maroway::UI::LoadingScreen::LoadingScreenController>();
    ASSERT_NE(loading, nullptr);
    // With no fill anywhere the attempt ends after about twice the popup delay, before the timer.
    Run(6.5);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_FALSE(loading->IsTimerRunning());
    EXPECT_FALSE(loading->IsRotating());
    const std::string progress = Text("LoadingScreen/progressText");
    EXPECT_LT(std::stoi(progress), 100);
    // Nothing shows the main menu a second time: it stays the active page with one registration.
    auto* pages = Maroway::UI::UIPageController::ActiveNow();
    Run(3);
    EXPECT_EQ(Maroway::UI::UIPageController::ActiveNow(), pages);
    EXPECT_EQ(Text("LoadingScreen/progressText"), progress);
}

TEST_F(StartRoadTest, ZeroPopupDelayHandsOverRightAfterTheFirstSecondBeforeAnyProgress) {
    popupDelay = 0;
    Start(&StartRoadTest::ConsentStored);
    Frames(1);
    adsManager->ShowAdmobInterstitial([] {});  // only the timer is left
    Run(0.95);
    EXPECT_EQ(ActivePage(), "LoadingScreen");
    Run(0.1);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_EQ(Text("LoadingScreen/progressText"), "");
}

// ---- loading label ------------------------------------------------------------------------------

class LoadingTextAnimatorTest : public StartRoadTest {
protected:
    Maroway::LoadingTextAnimator& MakeAnimator() {
        auto& object =
            ui->Label(Find("Canvas"), "animated", scene::Text::Plain(""), scene::Place::Fill());
        auto& animator = object.AddComponent<Maroway::LoadingTextAnimator>();
        animator.localizationKey = "loading";
        animator.delay = 1;
        label = object.GetComponent<engine::TextLabel>();
        return animator;
    }
    // The label once per second, starting one frame after the start.
    std::vector<std::string> Samples(int count) {
        std::vector<std::string> out;
        Frames(1);
        for (int i = 0; i < count; ++i) {
            out.push_back(label->text);
            Run(1);
        }
        return out;
    }
    engine::TextLabel* label = nullptr;
};

TEST_F(LoadingTextAnimatorTest, CyclesOneTwoThreeThenNoDotsOncePerSecond) {
    Start(&StartRoadTest::ConsentStored);
    auto& animator = MakeAnimator();
    animator.StartTextAnimation();
    EXPECT_EQ(Samples(6), (std::vector<std::string>{"Loading.", "Loading..", "Loading...",
                                                    "Loading", "Loading.", "Loading.."}));
}

TEST_F(LoadingTextAnimatorTest,
       StartingTwiceRunsOneJobAndARestartContinuesTheCycleInTheNewLanguage) {
    Start(&StartRoadTest::ConsentStored);
    auto& animator = MakeAnimator();
    animator.StartTextAnimation();
    animator.StartTextAnimation();
    EXPECT_EQ(Samples(2), (std::vector<std::string>{"Loading.", "Loading.."}));
    EXPECT_EQ(label->text, "Loading...");  // the third step, at the end of the last second
    animator.StopTextAnimation();
    EXPECT_FALSE(animator.IsAnimating());
    Run(3);
    EXPECT_EQ(label->text, "Loading...");
    auto& l = l10n::Localization::Instance();
    l.SetSelectedLocale(l.GetLocale("pt"));
    animator.StartTextAnimation();
    EXPECT_EQ(Samples(3), (std::vector<std::string>{"Carregando", "Carregando.", "Carregando.."}));
}

TEST_F(StartRoadTest, TheLoadingLabelAnimatesWhileTheLoadingScreenIsShown) {
    Start(&StartRoadTest::ConsentStored);
    Run(0.6);
    const std::string first = Text("LoadingScreen/loadingText");
    EXPECT_EQ(first.rfind("Loading", 0), 0u) << first;
    Run(0.5);
    EXPECT_NE(Text("LoadingScreen/loadingText"), first);
}

// ---- main menu ----------------------------------------------------------------------------------

struct Way {
    const char* button;
    const char* page;
};

class MainMenuWays : public StartRoadTest, public ::testing::WithParamInterface<Way> {};

TEST_P(MainMenuWays, EachButtonOpensItsScreenWithOneClick) {
    StartOnMainMenu();
    Click(std::string("MainMenu/") + GetParam().button);
    EXPECT_EQ(clicks, 1);
    Run(1);
    EXPECT_EQ(ActivePage(), GetParam().page);
    EXPECT_TRUE(Visible(GetParam().page));
    EXPECT_FALSE(Visible("MainMenu"));
}

INSTANTIATE_TEST_SUITE_P(, MainMenuWays,
                         ::testing::Values(Way{"toModsButton", "ModSelection"},
                                           Way{"instructionsButton", "HelpScreen"},
                                           Way{"policyButton", "PrivacyScreen"}),
                         [](const auto& param) { return std::string(param.param.page); });

TEST_F(StartRoadTest, MainMenuSlidesAndFadesInWithItsElements) {
    StartOnMainMenu();
    windows->ShowModSelectionScreen();
    Run(1);
    windows->ShowStartMenu();
    Frames(3);
    auto* backdrop = Find("MainMenu").GetComponent<engine::Image>();
    auto* menu = Find("MainMenu/menuGroup").GetComponent<engine::LayoutRect>();
    EXPECT_LT(backdrop->color.a, 1.0f);
    EXPECT_LT(menu->LocalPosition().y, -1.0f);  // still rising into place
    Run(1);
    EXPECT_FLOAT_EQ(backdrop->color.a, 1.0f);
    EXPECT_NEAR(menu->LocalPosition().y, 0, 0.01);
    EXPECT_NEAR(Find("MainMenu/headerGroup").GetComponent<engine::LayoutRect>()->LocalPosition().y,
                0, 0.01);
}

TEST_F(StartRoadTest, SoundSwitchStoresTheChoiceAndOnlyTheSwitchOnClickSounds) {
    StartOnMainMenu();
    ASSERT_TRUE(ToggleOn("MainMenu/soundBtn"));
    Click("MainMenu/soundBtn");
    EXPECT_EQ(Pref("sound"), "0");
    EXPECT_FALSE(Maroway::SoundsManager::IsSoundOn());
    EXPECT_EQ(clicks, 0);
    Click("MainMenu/soundBtn");
    EXPECT_EQ(Pref("sound"), "1");
    EXPECT_EQ(clicks, 1);
}

TEST_F(StartRoadTest, SoundSwitchStartsInTheStoredState) {
    StartOnMainMenu([](engine::PreferenceStore& prefs) { prefs.SetInt("sound", 0); });
    EXPECT_FALSE(ToggleOn("MainMenu/soundBtn"));
    Click("MainMenu/soundBtn");  // one press turns the sound on
    EXPECT_TRUE(Maroway::SoundsManager::IsSoundOn());
}

// Whatever form "sound" was stored in, the switch and the sound agree, and the next write stores
// it back as an integer.
struct StoredSound {
    const char* name;
    std::function<void(engine::PreferenceStore&)> store;
    bool on;
};
class StoredSoundTest : public StartRoadTest, public ::testing::WithParamInterface<StoredSound> {};

TEST_P(StoredSoundTest, TheToggleAndTheSwitchReadItAlike) {
    StartOnMainMenu(GetParam().store);
    EXPECT_EQ(Maroway::SoundsManager::IsSoundOn(), GetParam().on);
    EXPECT_EQ(ToggleOn("MainMenu/soundBtn"), GetParam().on);
    EXPECT_EQ(Pref("sound"), GetParam().on ? "1" : "0");
    EXPECT_EQ(engine->Prefs().GetInt("sound", -1), GetParam().on ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, StoredSoundTest,
    ::testing::Values(
        StoredSound{"Nothing", [](engine::PreferenceStore&) {}, true},
        StoredSound{"IntOne", [](engine::PreferenceStore& p) { p.SetInt("sound", 1); }, true},
        StoredSound{"IntZero", [](engine::PreferenceStore& p) { p.SetInt("sound", 0); }, false},
        StoredSound{"IntTwo", [](engine::PreferenceStore& p) { p.SetInt("sound", 2); }, false},
        StoredSound{"TextZero", [](engine::PreferenceStore& p) { p.SetString("sound", "0"); },
                    false},
        StoredSound{"TextOne", [](engine::PreferenceStore& p) { p.SetString("sound", " 1"); },
                    true},
        StoredSound{"TextWord", [](engine::PreferenceStore& p) { p.SetString("sound", "off"); },
                    true},
        StoredSound{"TextEmpty", [](engine::PreferenceStore& p) { p.SetString("sound", ""); },
                    true}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(StartRoadTest, PortugueseIsSelectedAtOnceStoredAtTheNextFrameEndAndRestoredAfterARestart) {
    StartOnMainMenu();
    int raised = 0;
    BaseScreenControllerWithHeader::OnLanguageChanged.AddListener([&] { ++raised; }).Detach();
    Click("MainMenu/languageBtn");
    EXPECT_TRUE(Visible("MainMenu/languageSelector"));
    EXPECT_EQ(clicks, 1);
    auto marked = [this] {
        std::string languages;
        for (const char* l : {"ru", "en", "pt"})
            if (Visible(std::string("MainMenu/") + l + "LangBtn/currentMark")) languages += l;
        return languages;
    };
    EXPECT_EQ(marked(), "en") << "the menu marks the language in use";
    Click("MainMenu/ptLangBtn");
    EXPECT_EQ(clicks, 3);  // the button's handler and the language change each play it
    EXPECT_EQ(SelectedLocale(), "pt");
    EXPECT_EQ(Text("MainMenu/toModsButton"), "Mods de jogo");
    EXPECT_EQ(Pref("locale"), "<none>");
    EXPECT_TRUE(Visible("MainMenu/languageSelector"));
    EXPECT_EQ(raised, 0);
    Frames(1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Pref("locale"), "pt");
    EXPECT_FALSE(Visible("MainMenu/languageSelector"));
    BaseScreenControllerWithHeader::OnLanguageChanged.RemoveAllListeners();
    Click("MainMenu/languageBtn");
    EXPECT_EQ(marked(), "pt");

    Start(&StartRoadTest::ConsentStored);
    Run(1);
    EXPECT_EQ(SelectedLocale(), "pt");
    EXPECT_EQ(Text("MainMenu/toModsButton"), "Mods de jogo");
}

TEST_F(StartRoadTest, ChoosingTheSelectedLanguageGoesThroughTheSameSteps) {
    StartOnMainMenu();
    ASSERT_EQ(SelectedLocale(), "en");
    int raised = 0;
    BaseScreenControllerWithHeader::OnLanguageChanged.AddListener([&] { ++raised; }).Detach();
    Click("MainMenu/languageBtn");
    Click("MainMenu/enLangBtn");
    Frames(1);
    BaseScreenControllerWithHeader::OnLanguageChanged.RemoveAllListeners();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(SelectedLocale(), "en");
    EXPECT_EQ(Pref("locale"), "en");
    EXPECT_FALSE(Visible("MainMenu/languageSelector"));
}

TEST_F(StartRoadTest, AHiddenMainMenuReactsToNothing) {
    StartOnMainMenu();
    Click("MainMenu/instructionsButton");
    Run(1);
    auto* toMods = Find("MainMenu/toModsButton").GetComponent<engine::Button>();
    // As if pressed through the covering page.
    toMods->onClick.Invoke();
    Find("MainMenu/languageBtn").GetComponent<engine::Button>()->onClick.Invoke();
    Find("MainMenu/ptLangBtn").GetComponent<engine::Button>()->onClick.Invoke();
    Find("MainMenu/soundBtn").GetComponent<engine::Toggle>()->SetIsOn(false);
    Run(1);
    EXPECT_EQ(ActivePage(), "HelpScreen");
    EXPECT_EQ(clicks, 1);  // the help button's own
    EXPECT_EQ(SelectedLocale(), "en");
    EXPECT_TRUE(Maroway::SoundsManager::IsSoundOn());
    EXPECT_FALSE(Find("MainMenu/languageSelector").ActiveSelf());
    // Shown again, it is subscribed once: one press, one click, one way.
    Click("HelpScreen/closeButton");
    Run(1);
    ASSERT_EQ(ActivePage(), "MainMenu");
    clicks = 0;
    Click("MainMenu/languageBtn");
    EXPECT_EQ(clicks, 1);
}

// The language chosen on the main menu is restored in the core's first frame, after the loading
// label's animation has started: the label still speaks it from its first step on.
TEST_F(StartRoadTest, TheLoadingLabelSpeaksTheRestoredLanguageFromItsFirstStep) {
    Start([](engine::PreferenceStore& prefs) {
        ConsentStored(prefs);
        prefs.SetString("locale", "pt");
    });
    EXPECT_EQ(SelectedLocale(), "pt");
    EXPECT_EQ(Text("LoadingScreen/loadingText"), "Carregando.");
    Run(1.1);
    EXPECT_EQ(Text("LoadingScreen/loadingText").rfind("Carregando", 0), 0u)
        << Text("LoadingScreen/loadingText");
    Run(8);
    ASSERT_EQ(ActivePage(), "MainMenu");
    EXPECT_EQ(Text("MainMenu/instructionsButton"), "Como instalar");
}

TEST_F(StartRoadTest, MoreModsOpensTheStorePage) {
    StartOnMainMenu();
    Click("MainMenu/moreModsButton");
    EXPECT_EQ(opened, (std::vector<std::string>{pack.urls.store}));
}

// ---- consent policy pages -----------------------------------------------------------------------

TEST_F(StartRoadTest, PolicyButtonsOpenTheNetworksPagesAndRefuseOtherAddresses) {
    Start();
    Frames(1);
    Click("ConsentScreen/settingsButton");
    Click("ConsentScreen/admobPolicyButton");
    Click("ConsentScreen/fallbackPolicyButton");
    EXPECT_EQ(opened,
              (std::vector<std::string>{pack.urls.primaryPolicy, pack.urls.secondaryPolicy}));
    auto* consent =
        Find("ConsentScreen").GetComponent<Maroway::UI::ConsentScreen::ConsentScreenController>();
    consent->admobPolicyUrl = "file:///etc/passwd";
    Click("ConsentScreen/admobPolicyButton");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(LogCount("policy address is not an http(s) address"), 1);
}

// ---- help and privacy ---------------------------------------------------------------------------

// Closing the help screen asks for an interstitial twice in one click (the close button's and the
// window manager's), and goes back once, whether an ad shows or not: a page opened from the main
// menu right after is not undone by a second way back.
struct HelpClose {
    const char* name;
    const char* primary;
    bool adShows;
};
class HelpCloseTest : public StartRoadTest, public ::testing::WithParamInterface<HelpClose> {};

TEST_P(HelpCloseTest, RequestsTwoInterstitialsAndGoesBackOnce) {
    primaryProfile = GetParam().primary;
    adsdk::SetProfiles(primaryProfile, secondaryProfile);
    StartOnMainMenu();
    Run(11);  // past the interstitial interval
    Click("MainMenu/instructionsButton");
    Run(1);
    const int before = adsManager->InterstitialRequestCount();
    const int mainShown = LogCount("Page -> MainMenu");
    Click("HelpScreen/closeButton");
    EXPECT_EQ(adsManager->InterstitialRequestCount() - before, 2);
    Frames(2);
    if (GetParam().adShows) {
        ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
        Run(1);
        EXPECT_TRUE(adsdk::CloseShowingAd());
    } else {
        EXPECT_EQ(adsdk::ShowingAdKind(), "none");
    }
    // The first way back has run; the second, if any, comes with the help screen's hide.
    Run(0.15);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_FALSE(Visible("HelpScreen"));
    Click("MainMenu/toModsButton");
    Run(2);
    EXPECT_EQ(ActivePage(), "ModSelection");
    EXPECT_FALSE(Visible("MainMenu"));
    Click("ModSelection/closeButton");
    Run(1);
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_FALSE(Visible("ModSelection"));
    EXPECT_EQ(LogCount("Page -> MainMenu") - mainShown, 2)
        << "once after the help screen, once after the list";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAnAd, HelpCloseTest,
                         ::testing::Values(HelpClose{"AdShows", "fill", true},
                                           HelpClose{"NoAd", "nofill", false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(StartRoadTest, PrivacyAcceptClicksTwiceAndClosesLikeTheCloseButton) {
    StartOnMainMenu();
    Click("MainMenu/policyButton");
    Run(1);
    clicks = 0;
    Click("PrivacyScreen/acceptButton");
    EXPECT_EQ(clicks, 2);
    Run(1);
    EXPECT_FALSE(Visible("PrivacyScreen"));
    EXPECT_EQ(ActivePage(), "MainMenu");
    EXPECT_TRUE(Visible("MainMenu"));
}

TEST_F(StartRoadTest, PrivacyOpenedFromHelpScrollsToTheTopAndReturnsToHelp) {
    StartOnMainMenu();
    Click("MainMenu/instructionsButton");
    Run(1);
    auto* scroll = Find("PrivacyScreen/descriptionScrollRect").GetComponent<engine::ScrollView>();
    scroll->SetNormalizedPosition({0, 0});
    Click("HelpScreen/policyBtn");
    Run(1);
    EXPECT_EQ(ActivePage(), "PrivacyScreen");
    EXPECT_FALSE(Visible("HelpScreen"));
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1);
    Click("PrivacyScreen/closeButton");
    Run(1);
    EXPECT_EQ(ActivePage(), "HelpScreen");
    EXPECT_TRUE(Visible("HelpScreen"));
}

struct BackCase {
    const char* button;  // on the main menu
    const char* page;
    const char* after;  // the active page after the back key
};

class BackKeyPages : public StartRoadTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyPages, LeavesPagesThatAllowIt) {
    StartOnMainMenu();
    if (*GetParam().button) {
        Click(std::string("MainMenu/") + GetParam().button);
        Run(1);
    }
    ASSERT_EQ(ActivePage(), GetParam().page);
    BackKey();
    Run(1);
    EXPECT_EQ(ActivePage(), GetParam().after);
    EXPECT_TRUE(Visible(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(, BackKeyPages,
                         ::testing::Values(BackCase{"instructionsButton", "HelpScreen", "MainMenu"},
                                           BackCase{"policyButton", "PrivacyScreen", "MainMenu"},
                                           BackCase{"", "MainMenu", "MainMenu"}),
                         [](const auto& param) { return std::string(param.param.page); });

TEST_F(StartRoadTest, TheBackKeyDoesNotCloseTheConsentPage) {
    Start();
    Frames(1);
    BackKey();
    Run(1);
    EXPECT_TRUE(Visible("ConsentScreen"));
    EXPECT_EQ(ActivePage(), "ConsentScreen");
}

}  // namespace
}  // namespace start_road_test
