// The window as a person sees and uses it: real frames of the demo app drawn offscreen, checked by
// what shows where (ink in a widget's rectangle, darkening under a popup, pixels that change with
// the language) rather than by golden images, and presses made as mouse events at screen positions.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "frontend/sdl/ad_overlay.h"
#include "frontend/sdl/url_opener.h"
#include "frontend/sdl/window_frontend.h"
#include "platform/adsdk/primary_ads.h"
#include "platform/adsdk/simulation.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"

namespace fs = std::filesystem;
using frontend::WindowFrontend;

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Split(std::uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
            static_cast<int>(argb & 0xff)};
}
int Distance(std::uint32_t a, std::uint32_t b) {
    const Rgb x = Split(a), y = Split(b);
    return std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
}
double MeanLuminance(const std::vector<std::uint32_t>& pixels) {
    double sum = 0;
    for (auto p : pixels) {
        const Rgb c = Split(p);
        sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    }
    return pixels.empty() ? 0 : sum / static_cast<double>(pixels.size());
}
// Pixels that differ clearly between two pictures of the same rectangle.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += Distance(a[i], b[i]) > 48;
    return n;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // never a visible window from a test
        // The software renderer presents from memory; else SDL presents through a GL texture on
        // Mesa's software rasteriser, which leaks at unload and fails the LeakSanitizer build.
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        data_ = fs::temp_directory_path() /
                ("maroway-sdl-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_);
        scene::PackResult loaded = scene::LoadPack(MAROWAY_TEST_PACK);
        ASSERT_TRUE(loaded.Ok()) << loaded.Report();
        pack_ = std::move(loaded.pack);
        options_.simulated = true;
        options_.paths.assetsFolder = pack_.folder;
        options_.paths.applicationIdentifier = pack_.applicationIdentifier;
        options_.paths.persistentDataFolder = data_;
        engine::DeviceProfile("phone", options_.screen);
        const frontend::WindowOptions w = frontend::WindowOptions::Offscreen();
        std::string error;
        window_ = WindowFrontend::Create(w, options_.screen, pack_.folder, error);
        ASSERT_TRUE(window_) << error;
        engine_ = std::make_unique<engine::Engine>(options_);
        window_->Attach(*engine_);
        engine_->AddObserver(
            [this](const engine::Observation& o) { observed_.push_back(o.kind + " " + o.detail); });
    }
    void TearDown() override {
        adsdk::SetProfiles("fill", "fill");  // process-wide: the next test starts as the app does
        engine_.reset();
        window_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    // Starts the app; with consent stored, the loading screen hands over to the main menu.
    void Start(bool consentStored = true, const std::string& locale = "en") {
        if (consentStored) {
            engine_->Prefs().SetString("IsAdmobNpa", "0");
            engine_->Prefs().SetString("IsFallbackAdsConsent", "true");
        }
        scene::SceneOptions so;
        so.locale = locale;
        scene::BuildScene(*engine_, pack_, so);
    }
    engine::SceneObject& Object(const std::string& path) {
        engine::SceneObject* o = engine_->GetScene().Find(path);
        if (!o) throw std::runtime_error(path + " names no object in the scene");
        return *o;
    }
    SDL_Rect WindowRect(const std::string& path) {
        return window_->View().ToWindow(
            Object(path).GetComponent<engine::LayoutRect>()->WorldRect());
    }
    static SDL_Point Centre(SDL_Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
    std::vector<std::uint32_t> Pixels(SDL_Rect r) {
        window_->Render();
        return window_->ReadPixels(r);
    }
    void Mouse(Uint32 type, SDL_Point p) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window_->Window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = p.x;
        e.button.y = p.y;
        SDL_PushEvent(&e);
        window_->PumpEvents();
    }
    // A tap as the window receives it; the engine delivers it in the next frame.
    void Tap(SDL_Point p) {
        Mouse(SDL_MOUSEBUTTONDOWN, p);
        Mouse(SDL_MOUSEBUTTONUP, p);
        engine_->Frame();
    }
    void Tap(const std::string& path) { Tap(Centre(WindowRect(path))); }
    bool Observed(const std::string& text) const {
        for (auto& o : observed_)
            if (o.find(text) != std::string::npos) return true;
        return false;
    }
    // The whole window drawn with the painter's quick paths off, then on `quickFrames` times
    // running (the later ones may start from what it kept of the earlier): every pixel the same.
    void ExpectQuickDrawsAsPlain(const std::string& where, int quickFrames = 1) {
        int w = 0, h = 0;
        ASSERT_EQ(SDL_GetRendererOutputSize(window_->Renderer(), &w, &h), 0);
        const SDL_Rect whole{0, 0, w, h};
        window_->GetPainter().SetQuickPaths(false);
        const auto plain = Pixels(whole);
        window_->GetPainter().SetQuickPaths(true);
        std::vector<std::uint32_t> quick;
        for (int i = 0; i < quickFrames; ++i) quick = Pixels(whole);
        ASSERT_EQ(plain.size(), quick.size()) << where;
        ASSERT_FALSE(plain.empty()) << where;
        std::size_t differ = 0, first = plain.size();
        for (std::size_t i = 0; i < plain.size(); ++i)
            if (plain[i] != quick[i]) first = std::min(first, i), ++differ;
        EXPECT_EQ(differ, 0u) << where << ": " << differ << " pixels differ, the first at ("
                              << first % w << ", " << first / w << ")";
    }
    // From the main menu to the description page under the watch-ad popup.
    void ToWatchAdPopup(const std::function<void(const char*)>& onTheWay = {}) {
        for (const char* path :
             {"MainMenu/toModsButton", "ModSelection/ModItem0", "AppDescription0/installButton"}) {
            Tap(path);
            engine_->RunFor(2);
            if (onTheWay) onTheWay(path);
        }
        ASSERT_TRUE(Object("WatchAdPopup").ActiveInHierarchy())
            << "the busiest screen was not reached";
    }
    // From a first start with consent stored to the main menu.
    void ToMainMenu() {
        Start();
        window_->Detach();  // the way there needs no drawing
        engine_->RunFor(8);
        window_->Attach(*engine_);
        ASSERT_TRUE(Object("MainMenu").ActiveInHierarchy());
    }

    fs::path data_;
    scene::Pack pack_;
    engine::EngineOptions options_;
    std::unique_ptr<WindowFrontend> window_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> observed_;
};

TEST_F(WindowTest, LoadingPercentageIsDrawnInItsRectangle) {
    // A slow network keeps the loading screen up for its whole timer.
    adsdk::SetProfile(adsdk::Network::Primary, "slow");
    adsdk::SetProfile(adsdk::Network::Secondary, "slow");
    Start();
    engine_->RunFor(2);
    ASSERT_TRUE(Object("LoadingScreen").ActiveInHierarchy());
    auto* label = Object("LoadingScreen/progressText").GetComponent<engine::TextLabel>();
    ASSERT_THAT(label->text, ::testing::MatchesRegex("[0-9]+%?"));
    const SDL_Rect r = WindowRect("LoadingScreen/progressText");
    const auto withText = Pixels(r);
    const std::string text = label->text;
    label->text.clear();
    const auto without = Pixels(r);
    label->text = text;
    // The spinner behind turns between frames, not between these two draws: only the text differs.
    EXPECT_GT(Changed(withText, without), 40)
        << "the percentage \"" << text << "\" left no ink in " << r.w << "x" << r.h;
}

TEST_F(WindowTest, PopupCoversAndBlocksThePageUnderIt) {
    ToMainMenu();
    Tap("MainMenu/toModsButton");
    engine_->RunFor(2);
    ASSERT_TRUE(Object("ModSelection").ActiveInHierarchy());
    Tap("ModSelection/ModItem0");
    engine_->RunFor(2);
    ASSERT_TRUE(Object("AppDescription0").ActiveInHierarchy());
    const SDL_Rect install = WindowRect("AppDescription0/installButton");
    const double before = MeanLuminance(Pixels(install));

    Tap("AppDescription0/installButton");
    engine_->RunFor(2);
    ASSERT_TRUE(Object("WatchAdPopup").ActiveInHierarchy());
    EXPECT_LT(MeanLuminance(Pixels(install)), before * 0.6)
        << "the page under the popup is not covered";

    int clicks = 0;
    Object("AppDescription0/installButton")
        .GetComponent<engine::Button>()
        ->onClick.AddListener([&] { ++clicks; })
        .Detach();
    Tap(Centre(install));
    engine_->RunFor(0.5);
    EXPECT_EQ(clicks, 0) << "a tap on the covered page reached its button";
    EXPECT_TRUE(Object("WatchAdPopup").ActiveInHierarchy());
}

// The painter's quick paths (opaque fills without blending, pictures kept at the size they are
// drawn, translucent fills blended by the painter itself, the page and shade under a popup kept
// and copied back) change the time a frame takes, never its pixels: each screen on the way to the
// busiest one is drawn both ways and compared exactly.
TEST_F(WindowTest, QuickPathsDrawTheSamePixelsAsPlainDrawing) {
    ToMainMenu();
    ExpectQuickDrawsAsPlain("main menu");
    ToWatchAdPopup([&](const char* path) { ExpectQuickDrawsAsPlain(path); });
    const std::uint64_t replays = window_->GetPainter().BackdropReplays();
    ExpectQuickDrawsAsPlain("the popup over a kept page", 3);
    EXPECT_GT(window_->GetPainter().BackdropReplays(), replays) << "the kept page was not used";
    Tap("WatchAdPopup/yesButton");
    engine_->RunFor(2);
    ExpectQuickDrawsAsPlain("the rewarded ad over the description page");
}

// What changes under a popup while its kept page and shade stand in shows in the next frame, as
// plain drawing draws it.
TEST_F(WindowTest, ChangesUnderAPopupShowOverItsKeptPage) {
    ToMainMenu();
    ToWatchAdPopup();
    const std::string button = "AppDescription0/installButton";
    const SDL_Rect under = WindowRect(button);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a text under the popup",
         [&] { Object(button + "/Label").GetComponent<engine::TextLabel>()->text = "Changed"; }},
        {"the shade",
         [&] { Object("WatchAdPopup").GetComponent<engine::Image>()->color.a = 0.3f; }},
        {"a button under the popup hidden", [&] { Object(button).SetActive(false); }},
        {"the window resized",
         [&] {
             SDL_SetWindowSize(window_->Window(), 600, 900);
             window_->PumpEvents();
         }},
    };
    for (const auto& [what, change] : changes) {
        for (int i = 0; i < 3; ++i) window_->Render();  // kept, then copied back
        const std::uint64_t replays = window_->GetPainter().BackdropReplays();
        const auto before = Pixels(under);
        ASSERT_GT(window_->GetPainter().BackdropReplays(), replays) << what;
        change();
        EXPECT_GT(Changed(before, Pixels(under)), 50) << what << " does not show";
        ExpectQuickDrawsAsPlain(what, 3);
    }
}

TEST_F(WindowTest, LanguageSwitchChangesTheRenderedText) {
    ToMainMenu();
    const std::string label = "MainMenu/toModsButton/Label";
    const SDL_Rect r = WindowRect(label);
    const std::string englishText = Object(label).GetComponent<engine::TextLabel>()->text;
    const auto english = Pixels(r);
    Tap("MainMenu/languageBtn");
    engine_->RunFor(1);
    ASSERT_TRUE(Object("MainMenu/languageSelector").ActiveInHierarchy());
    Tap("MainMenu/ruLangBtn");
    engine_->RunFor(1);
    const std::string russianText = Object(label).GetComponent<engine::TextLabel>()->text;
    EXPECT_NE(russianText, englishText);
    EXPECT_GT(Changed(english, Pixels(r)), 100)
        << "\"" << englishText << "\" and \"" << russianText << "\" drew the same pixels";
}

TEST_F(WindowTest, TapAtAButtonsScreenPositionRunsItsHandlerAlsoLetterboxed) {
    ToMainMenu();
    int clicks = 0;
    auto* button = Object("MainMenu/toModsButton").GetComponent<engine::Button>();
    button->onClick.AddListener([&] { ++clicks; }).Detach();

    // Held down, the button is drawn pressed (darker) until the pointer lets go.
    const SDL_Rect r = WindowRect("MainMenu/toModsButton");
    const double idle = MeanLuminance(Pixels(r));
    Mouse(SDL_MOUSEBUTTONDOWN, Centre(r));
    EXPECT_LT(MeanLuminance(Pixels(r)), idle * 0.9);
    Mouse(SDL_MOUSEBUTTONUP, Centre(r));
    engine_->Frame();
    EXPECT_EQ(clicks, 1);

    // A wider window: bars left and right, the same button moves; a tap at its new place works
    // and a tap on a bar reaches nothing.
    engine_->RunFor(2);  // the mod list is open now; back to the menu
    engine_->GetInput().QueueBackKey();
    engine_->RunFor(2);
    ASSERT_TRUE(Object("MainMenu").ActiveInHierarchy());
    SDL_SetWindowSize(window_->Window(), 900, 960);
    window_->PumpEvents();
    window_->Render();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(window_->Renderer(), &ow, &oh);
    if (ow != 900) GTEST_SKIP() << "this video driver does not resize windows";
    EXPECT_GT(window_->View().offsetX, 100);
    Tap(SDL_Point{20, 480});
    EXPECT_EQ(clicks, 1);
    Tap("MainMenu/toModsButton");
    EXPECT_EQ(clicks, 2);
}

TEST(WideScreenTest, WindowsWiderThanTallLayPagesOutAtTheTabletsAspect) {
    engine::ScreenInfo phone, tablet, notch;
    engine::DeviceProfile("phone", phone);
    engine::DeviceProfile("tablet", tablet);
    engine::DeviceProfile("notch", notch);
    struct Case {
        const char* name;
        const engine::ScreenInfo& profile;
        int outputWidth, outputHeight;
        int width;  // of the screen laid out; its height is the profile's
    } cases[] = {
        {"a phone-shaped window", phone, 540, 960, 1080},
        {"square: not wider than tall", phone, 1000, 1000, 1080},
        {"maximised on 1600x1000", phone, 1600, 1000, 1200},
        {"just wider than tall", phone, 1001, 1000, 1200},
        {"the tablet is already that wide", tablet, 1600, 1000, 1600},
        {"the notch's bars give way to the window's", notch, 1920, 1080, 1463},
    };
    for (const Case& c : cases) {
        const engine::ScreenInfo s = frontend::WideScreen(c.profile, c.outputWidth, c.outputHeight);
        EXPECT_EQ(s.width, c.width) << c.name;
        EXPECT_EQ(s.height, c.profile.height) << c.name;
        EXPECT_EQ(s.dpi, c.profile.dpi) << c.name;
        if (s.width != c.profile.width) {
            EXPECT_EQ(s.safeArea.y, 0) << c.name;
            EXPECT_EQ(s.safeArea.width, static_cast<float>(s.width)) << c.name;
        }
    }
}

TEST_F(WindowTest, MaximisedWideWindowLaysThePageOutWiderAndTapsFindItsButtons) {
    ToMainMenu();
    const int phoneWidth = WindowRect("MainMenu/toModsButton").w;
    SDL_SetWindowSize(window_->Window(), 1600, 1000);
    window_->PumpEvents();
    window_->Render();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(window_->Renderer(), &ow, &oh);
    if (ow != 1600) GTEST_SKIP() << "this video driver does not resize windows";
    EXPECT_EQ(engine_->Screen().width, 1200);
    engine_->Frame();  // the canvas follows the screen in its frame
    const SDL_Rect button = WindowRect("MainMenu/toModsButton");
    EXPECT_GT(button.w, phoneWidth * 1000 / 960 * 105 / 100)
        << "the button is no wider than in a phone layout at this height";
    int clicks = 0;
    Object("MainMenu/toModsButton")
        .GetComponent<engine::Button>()
        ->onClick.AddListener([&] { ++clicks; })
        .Detach();
    Tap(Centre(button));
    EXPECT_EQ(clicks, 1);

    SDL_SetWindowSize(window_->Window(), 540, 960);  // back to the phone's shape
    window_->PumpEvents();
    window_->Render();
    EXPECT_EQ(engine_->Screen().width, 1080);
}

// Keys scroll the text under the pointer as the wheel does: a line, a page, either end.
TEST_F(WindowTest, KeysScrollAsTheWheelDoes) {
    ToMainMenu();
    Tap("MainMenu/policyButton");
    engine_->RunFor(2);
    auto* list = Object("PrivacyScreen/descriptionScrollRect").GetComponent<engine::ScrollView>();
    ASSERT_FLOAT_EQ(list->NormalizedPosition().y, 1);
    auto key = [&](SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window_->Window());
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
        window_->PumpEvents();
        engine_->Frame();
        return list->NormalizedPosition().y;
    };
    const float line = key(SDLK_DOWN);
    EXPECT_LT(line, 1);
    EXPECT_LT(key(SDLK_PAGEDOWN), line);
    EXPECT_FLOAT_EQ(key(SDLK_END), 0);
    EXPECT_GT(key(SDLK_UP), 0);
    EXPECT_FLOAT_EQ(key(SDLK_HOME), 1);
    EXPECT_FLOAT_EQ(key(SDLK_a), 1);
}

// A full-screen test ad covers the app, takes every tap, and ends with its close button; a
// rewarded ad closed before its countdown gives no reward.
struct AdCase {
    const char* name;
    bool rewarded;
    double watchSeconds;
    bool rewardExpected;
};

class AdOverlayTest : public WindowTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdOverlayTest, FullScreenAdCoversTheAppAndClosesByItsButton) {
    const AdCase c = GetParam();
    ToMainMenu();
    std::unique_ptr<adsdk::InterstitialAd> interstitial;
    std::unique_ptr<adsdk::RewardedAd> rewarded;
    if (c.rewarded) {
        rewarded = std::make_unique<adsdk::RewardedAd>("test/rewarded");
        rewarded->LoadAd({});
    } else {
        interstitial = std::make_unique<adsdk::InterstitialAd>("test/interstitial");
        interstitial->LoadAd({});
    }
    engine_->RunFor(2);
    if (c.rewarded)
        rewarded->Show();
    else
        interstitial->Show();
    engine_->RunFor(0.1);
    ASSERT_EQ(adsdk::ShowingAdKind(), c.rewarded ? "rewarded" : "interstitial");

    const SDL_Rect whole{0, 0, 540, 960};
    EXPECT_GT(MeanLuminance(Pixels(whole)), 150) << "the light test ad is not over the dark app";
    int clicks = 0;
    Object("MainMenu/toModsButton")
        .GetComponent<engine::Button>()
        ->onClick.AddListener([&] { ++clicks; })
        .Detach();
    Tap("MainMenu/toModsButton");
    engine_->RunFor(0.2);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(adsdk::ShowingAdKind(), c.rewarded ? "rewarded" : "interstitial");

    engine_->RunFor(c.watchSeconds);
    const engine::Rect close = frontend::AdOverlay::CloseButtonRect(engine_->Screen());
    Tap(Centre(window_->View().ToWindow(close)));
    engine_->RunFor(0.5);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
    EXPECT_EQ(Observed("rewarded reward"), c.rewardExpected);
}

INSTANTIATE_TEST_SUITE_P(Ads, AdOverlayTest,
                         ::testing::Values(AdCase{"Interstitial", false, 0, false},
                                           AdCase{"RewardedClosedEarly", true, 1, false},
                                           AdCase{"RewardedWatched", true,
                                                  frontend::AdOverlay::kRewardSeconds, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// The window rests: a page where nothing moves presents no frame, an animation presents every
// frame it moves, and a minimised window draws nothing while the app's time goes on.
class RestTest : public WindowTest {
protected:
    // Frames presented while the engine runs for that many seconds.
    std::uint64_t PresentedDuring(double seconds) {
        const std::uint64_t before = window_->FramesPresented();
        engine_->RunFor(seconds);
        return window_->FramesPresented() - before;
    }
    void WindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_->Window());
        e.window.event = event;
        SDL_PushEvent(&e);
    }
};

TEST_F(RestTest, PagesAtRestPresentNothingAndAnimationsPresentEveryFrame) {
    ToMainMenu();
    EXPECT_GE(PresentedDuring(0.5), 1u) << "the page was never shown";
    for (const char* page : {"MainMenu", "ModSelection", "HelpScreen"}) {
        if (std::string(page) == "ModSelection") Tap("MainMenu/toModsButton");
        if (std::string(page) == "HelpScreen") {
            engine_->GetInput().QueueBackKey();
            engine_->RunFor(2);
            Tap("MainMenu/instructionsButton");
        }
        engine_->RunFor(3);  // transitions and the banner settle
        ASSERT_TRUE(Object(page).ActiveInHierarchy()) << page;
        EXPECT_EQ(PresentedDuring(2), 0u) << page << " keeps presenting frames at rest";
    }
    // Held down, a button is drawn pressed at once; the page that opens slides in frame by frame.
    engine_->GetInput().QueueBackKey();
    engine_->RunFor(3);
    const SDL_Point mods = Centre(WindowRect("MainMenu/toModsButton"));
    const std::uint64_t before = window_->FramesPresented();
    Mouse(SDL_MOUSEBUTTONDOWN, mods);
    engine_->Frame();
    EXPECT_EQ(window_->FramesPresented(), before + 1) << "the press was not shown";
    Mouse(SDL_MOUSEBUTTONUP, mods);
    EXPECT_GE(PresentedDuring(0.25), 12u) << "the transition did not run at the frame rate";
}

// The loading screen's dots go on under the first start's consent page, which hides them.
TEST_F(RestTest, WhatAnOpaquePageHidesDoesNotCountAsAChange) {
    Start(false);
    engine_->RunFor(6);
    ASSERT_TRUE(Object("ConsentScreen").ActiveInHierarchy());
    EXPECT_EQ(PresentedDuring(2), 0u);
}

TEST_F(RestTest, MinimisedWindowDrawsNothingWhileTimersRun) {
    ToMainMenu();
    engine_->RunFor(1);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Tap("MainMenu/toModsButton");  // a page change with its animation, unseen
    EXPECT_EQ(PresentedDuring(3), 0u);
    EXPECT_TRUE(Object("ModSelection").ActiveInHierarchy()) << "time stood still while minimised";
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(PresentedDuring(1), 1u) << "a restored window shows the page once, then rests";
}

// A later start's files reach this window's import queue as dropped files, as given.
TEST_F(WindowTest, FilesHandedOverByASecondStartJoinTheDroppedFiles) {
    const fs::path runtime = data_ / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    frontend::InstanceClaim first = frontend::ClaimInstance(data_, {}, runtime);
    ASSERT_EQ(first.outcome, frontend::InstanceClaim::Outcome::First) << first.message;
    window_->ListenForHandOvers(std::move(first.server));
    const std::vector<std::string> files{"/home/u/a b.mcpack", "/home/u/two\nlines.mcaddon"};
    auto second = std::async(
        std::launch::async, [&] { return frontend::ClaimInstance(data_, files, runtime).outcome; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (second.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until)
        window_->PumpEvents();
    EXPECT_EQ(second.get(), frontend::InstanceClaim::Outcome::HandedOver);
    EXPECT_EQ(engine_->GetInput().TakeDroppedFiles(), files);
}

TEST_F(WindowTest, ScreenshotWritesThePictureWholeOrNotAtAll) {
    ToMainMenu();
    const fs::path file = data_ / "shots" / "main.png";
    ASSERT_EQ(window_->Screenshot(file), "");
    EXPECT_FALSE(fs::exists(data_ / "shots" / "main.png.part"));
    SDL_Surface* back = IMG_Load(file.c_str());
    ASSERT_NE(back, nullptr) << IMG_GetError();
    EXPECT_EQ(back->w, 540);
    EXPECT_EQ(back->h, 960);
    SDL_FreeSurface(back);

    // A folder that cannot be made: an error naming it, and no file.
    std::ofstream(data_ / "blocker") << "a file where a folder should be";
    const std::string error = window_->Screenshot(data_ / "blocker" / "x.png");
    EXPECT_THAT(error, ::testing::HasSubstr("blocker"));
    EXPECT_FALSE(fs::exists(data_ / "blocker" / "x.png"));
}

TEST(UrlOpenerTest, OnlyWebAddressesWithoutSpacesOrControlsAreHandedOn) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://store.example.com/developer?id=Maroway", true},
        {"HTTP://example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(frontend::CheckAddress(c.url).empty(), c.ok) << c.url;
}

// A handler's failure (xdg-open exits 3 when nothing opens the address) is reported with its
// address; one that succeeds is not. A stand-in xdg-open on PATH plays the system's.
TEST(UrlOpenerTest, AHandlerThatFailsIsReportedWithItsAddress) {
    const fs::path bin = fs::temp_directory_path() / ("maroway-xdg-" + std::to_string(getpid()));
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\ncase \"$1\" in *fails*) exit 3;; esac\nexit 0\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
    frontend::UrlOpener opener;
    EXPECT_EQ(opener.Open("https://example.com/fails"), "");
    EXPECT_EQ(opener.Open("https://example.com/opens"), "");
    const auto failed = opener.Reap(true);
    setenv("PATH", saved.c_str(), 1);
    fs::remove_all(bin);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].url, "https://example.com/fails");
    EXPECT_EQ(failed[0].why, "xdg-open exited with 3");
    EXPECT_TRUE(opener.Reap().empty());
}

}  // namespace
