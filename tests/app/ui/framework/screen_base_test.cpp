// Controller and view bases: the order of show, hide and go-back steps, the with-close wiring,
// and the close road through the ads manager and the dispatcher.
#include <gtest/gtest.h>

#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

using Maroway::UI::UIPageController;

// Each test gets a fresh application. Screens are added first and Start comes after them, because
// its first frame is where every page hides itself; the tests then show what they need.
class ScreenBaseTest : public ::testing::Test {
protected:
    TestApp app;
};

TEST_F(ScreenBaseTest, CreationAndFirstFrameFindTheViewAndThePageAndPassTheStart) {
    TestScreen& main = app.AddScreen("Main");
    app.Start();
    EXPECT_EQ(main.controller->GetPage(), main.page);
    EXPECT_EQ(main.controller->CurrentView(), main.view);
    EXPECT_TRUE(main.controller->StartPassed());
    EXPECT_TRUE(main.view->IsStartPassed());
}

TEST_F(ScreenBaseTest, ShowScreenWithoutAnimationLeavesButtonsBlocked) {
    TestScreen& main = app.AddScreen("Main");
    app.Start();
    main.controller->ShowScreen();
    EXPECT_TRUE(main.Visible());
    // Longer than the animated transition takes, so the flag is not merely late: without an
    // animation nothing clears it.
    app.RunFor(1.0);
    EXPECT_TRUE(main.view->IsButtonsBlocked());
}

TEST_F(ScreenBaseTest, ShowScreenWithAnimationUnblocksWhenTheSequenceEnds) {
    TestScreen& main = app.AddScreen("Main", {.viewAnimation = true});
    app.Start();
    main.controller->ShowScreen();
    EXPECT_TRUE(main.view->IsButtonsBlocked());
    // Together the two waits place the end of the transition between 0.4 and 0.6 seconds after the
    // show, which is why other tests wait 0.6 seconds for it.
    app.RunFor(0.4);
    EXPECT_TRUE(main.view->IsButtonsBlocked());
    app.RunFor(0.2);
    EXPECT_FALSE(main.view->IsButtonsBlocked());
}

TEST_F(ScreenBaseTest, HideScreenWithoutActionHidesAtOnceEvenWhenAnimated) {
    TestScreen& main = app.AddScreen("Main", {.viewAnimation = true});
    app.Start();
    main.controller->ShowScreen();
    app.RunFor(0.6);
    // The panel slides from y = -100 to 0 on show, so at rest it is at zero. A hide transition
    // would have to move it away, which makes its position a witness that none was built.
    auto* panel = main.object->Find("panel")->GetComponent<engine::LayoutRect>();
    ASSERT_EQ(panel->LocalPosition(), (engine::Vec3{0, 0, 0}));
    const int stackBefore = UIPageController::ActiveNow() ? 1 : 0;

    main.controller->HideScreen();
    EXPECT_FALSE(main.Visible());
    EXPECT_EQ(panel->LocalPosition(), (engine::Vec3{0, 0, 0})) << "no transition was built";
    EXPECT_TRUE(main.view->IsButtonsBlocked());
    EXPECT_EQ(TestApp::Active(), "Main") << "the page stack is untouched";
    (void)stackBefore;
}

TEST_F(ScreenBaseTest, HideScreenWithActionAndNoAnimationRunsItInsideTheCallAndStaysVisible) {
    TestScreen& main = app.AddScreen("Main");
    app.Start();
    main.controller->ShowScreen();
    bool ready = false;
    // No frame runs before the check, so the action must be called before HideScreen returns.
    // Hiding is left to the action, which here does nothing about it.
    main.controller->HideScreen([&] { ready = true; });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(main.Visible());
    EXPECT_TRUE(main.view->IsButtonsBlocked());
}

TEST_F(ScreenBaseTest, HideScreenWithActionAndAnimationUnblocksThenRunsTheAction) {
    TestScreen& main = app.AddScreen("Main", {.viewAnimation = true});
    app.Start();
    main.controller->ShowScreen();
    app.RunFor(0.6);
    bool ready = false;
    // Starts as true so that the test cannot pass on a value the action never wrote. The flag has
    // to be read inside the action, since afterwards the order of unblocking and calling could no
    // longer be told.
    bool blockedWhenReady = true;
    main.controller->HideScreen([&] {
        ready = true;
        blockedWhenReady = main.view->IsButtonsBlocked();
    });
    EXPECT_FALSE(ready);
    app.RunFor(0.6);
    EXPECT_TRUE(ready);
    EXPECT_FALSE(blockedWhenReady);
    EXPECT_TRUE(main.Visible()) << "onReady decides what follows";
}

TEST_F(ScreenBaseTest, ShowScreenDirectlyTouchesNeitherTheStackNorTheBlockedFlag) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& popup = app.AddScreen("Popup");
    app.Start();
    main.controller->ShowScreen();
    app.TakePageLog();

    popup.controller->ShowScreenDirectly();
    EXPECT_TRUE(popup.Visible());
    EXPECT_EQ(TestApp::Active(), "Main");
    // ShowScreen would leave a screen without animation blocked, so a clear flag here shows that
    // the direct way skips that step.
    EXPECT_FALSE(popup.view->IsButtonsBlocked());
    popup.controller->HideScreen();
    EXPECT_FALSE(popup.Visible());
    EXPECT_EQ(app.Visible(), "Main");
    EXPECT_TRUE(app.TakePageLog().empty());
}

TEST_F(ScreenBaseTest, GoBackOnAScreenThatReplacedNothingChangesNoPage) {
    TestScreen& main = app.AddScreen("Main");
    app.Start();
    // Main is the first page shown, so there is no earlier page to return to. It has to stay up
    // and the page log has to stay empty.
    main.controller->ShowScreen();
    app.TakePageLog();
    main.controller->GoBack();
    EXPECT_EQ(app.Visible(), "Main");
    EXPECT_TRUE(app.TakePageLog().empty());
}

// The banner follows the screen being left: withBanner asks for one, its absence takes it away.
TEST_F(ScreenBaseTest, GoBackShowsOrHidesTheBannerAsTheLeftScreenSays) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.withBanner = true});
    TestScreen& page = app.AddScreen("Page", {.withBanner = false});
    std::vector<std::string> banner;
    app.Engine().AddObserver([&](const engine::Observation& o) {
        // The spaces around the word keep other ad observations out of the list.
        if (o.kind == "ad" && o.detail.find(" banner ") != std::string::npos)
            banner.push_back(o.detail);
    });
    app.Start();
    auto keys = std::make_shared<AdmobKeysConfigModel>();
    keys->BannerId = "test/banner";
    app.adsManager->SetAdmobConfigModel(keys);
    main.controller->ShowScreen();
    list.controller->ShowScreen();
    // Showing the screens may have caused banner traffic of its own; only what GoBack causes is
    // compared.
    banner.clear();

    list.controller->GoBack();
    app.Frame();
    EXPECT_TRUE(SameSequence(banner, {"primary banner load test/banner npa=1"}));
    EXPECT_EQ(TestApp::Active(), "Main");

    page.controller->ShowScreen();
    banner.clear();
    // This half relies on the banner loaded by the first half, since there must be one to destroy.
    // Both returns lead to Main, so the difference can only come from the screen being left.
    page.controller->GoBack();
    app.Frame();
    EXPECT_TRUE(SameSequence(banner, {"primary banner destroyed test/banner"}));
    EXPECT_EQ(TestApp::Active(), "Main");
}

TEST_F(ScreenBaseTest, WithCloseWiresItsOwnHandlersBeforeTheCloseButtonAndUnwiresAfter) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    app.Start();
    // The first frame after loading has already subscribed and unsubscribed each screen, and those
    // lines are dropped here.
    app.journal.clear();
    list.controller->ShowScreen();
    EXPECT_EQ(list.closeButton->onClick.ListenerCount(), 1u);
    list.controller->HideScreen();
    EXPECT_EQ(list.closeButton->onClick.ListenerCount(), 0u);
    // Both counts are 0 because the controller notes them before the close button is wired and
    // after it is unwired. The listener counts above show that it was wired in between.
    EXPECT_TRUE(SameSequence(app.journal, {"List.Subscribe close=0", "List.UnSubscribe close=0"}));
    (void)main;
}

// The listeners a screen keeps end when it is hidden, so showing it again subscribes once.
TEST_F(ScreenBaseTest, KeptListenersEndWithTheScreenAndAreNotDoubledByShowingItAgain) {
    app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    app.Start();
    // A listener left over from the first round would show in the second as two subscriptions and
    // two "List.Poked" lines.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        list.controller->ShowScreen();
        EXPECT_EQ(list.controller->Subscriptions(), 1u);
        app.journal.clear();
        list.controller->poke.Invoke();
        EXPECT_TRUE(SameSequence(app.journal, {"List.Poked"}));
        list.controller->HideScreen();
        EXPECT_EQ(list.controller->Subscriptions(), 0u);
        EXPECT_EQ(list.controller->poke.ListenerCount(), 0u);
    }
}

TEST_F(ScreenBaseTest, WithCloseViewWithoutCloseButtonShowsAndHides) {
    app.AddScreen("Main");
    TestScreen& bare = app.AddScreen("Bare", {.closeButton = false});
    app.Start();
    bare.controller->ShowScreen();
    EXPECT_TRUE(bare.Visible());
    bare.controller->HideScreen();
    EXPECT_FALSE(bare.Visible());
}

TEST_F(ScreenBaseTest, CloseClickGoesBackThroughTheDispatcherNoSoonerThanATenthOfASecond) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    app.Start();
    main.controller->ShowScreen();
    list.controller->ShowScreen();
    app.journal.clear();
    app.TakeSounds();

    // Invokes the click directly, with no hit test and no frame, so the checks that follow see
    // only what happens inside the click itself.
    list.closeButton->onClick.Invoke();
    EXPECT_EQ(app.TakeSounds(), 1) << "the click sounds at once";
    EXPECT_TRUE(app.journal.empty()) << "never inside the ads manager's finish action";
    EXPECT_TRUE(list.Visible());

    // Runs frame by frame until the go-back is noted. The limit of one second turns a go-back that
    // never comes into a failed check instead of an endless loop.
    const double clicked = app.Time();
    while (app.journal.empty() && app.Time() - clicked < 1.0) app.Frame();
    ASSERT_TRUE(SameSequence(
        app.journal, {"List.GoBack", "List.UnSubscribe close=0", "Main.Subscribe close=0"}));
    // The upper bound leaves room for the frames around the wait of a tenth of a second.
    EXPECT_GE(app.Time() - clicked, 0.1);
    EXPECT_LT(app.Time() - clicked, 0.2);
    EXPECT_EQ(app.Visible(), "Main");
    EXPECT_EQ(TestApp::Active(), "Main");
}

// The routine runs on the dispatcher and may outlive its screen: freed before its first step (the
// frame that queued it ended) or while it waits.
TEST(GoBackJobOfAFreedScreen, DoesNothing) {
    for (const bool beforeFirstStep : {true, false}) {
        SCOPED_TRACE(beforeFirstStep ? "freed before the first step" : "freed while waiting");
        TestApp app;
        TestScreen& main = app.AddScreen("Main");
        TestScreen& list = app.AddScreen("List");
        app.Start();
        main.controller->ShowScreen();
        list.controller->ShowScreen();
        // Queued directly instead of by a click, so the test decides whether a frame runs before
        // the screen is destroyed. That frame takes the job past its first step and into its wait.
        engine::MainThreadDispatcher::Instance().Enqueue(list.controller->GoBackJob());
        if (!beforeFirstStep) app.Frame();
        app.Scene().Destroy(*list.object);
        app.Scene().CollectGarbage();
        // Well past the wait, so a job that was still going to act would have done so by now. It
        // would have shown Main, the page that List replaced.
        app.RunFor(0.3);
        EXPECT_FALSE(main.Visible());
    }
}

}  // namespace
}  // namespace maroway_test
