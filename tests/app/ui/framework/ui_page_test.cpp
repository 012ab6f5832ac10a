// The page stack and pages: registration and cut-back, going back, the back key, hand-over with
// an animated BaseScreen, and the calls outside the contract that must stay harmless.
#include <gtest/gtest.h>

#include <functional>

#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

using Maroway::UI::UIPage;
using Maroway::UI::UIPageController;

// Pages on plain objects, registered by hand.
class PageStackTest : public ::testing::Test {
protected:
    // The page sits on a bare scene object, and this fixture never calls Start(), so no root page
    // is registered and no first-frame hook runs. A stack here holds just what the test shows on
    // it. The reference belongs to the scene and ends with the object or the app.
    UIPage& NewPage(const std::string& name) {
        engine::SceneObject& object = app.Scene().CreateObject(name);
        return UIPage::AddTo(object);
    }
    TestApp app;
};

// The cut-back is checked before the new page is added: with a limit of 256, the 257th
// registration finds 256 entries, which is not more than the limit, and is appended. The 258th
// finds 257, so everything but the last entry goes, and the new page makes two.
TEST_F(PageStackTest, KeepsEveryEntryUpToOneAboveTheLimitThenCutsBackToTheLastAndTheNew) {
    UIPageController stack;
    ASSERT_EQ(stack.MaxCountShowed(), 256);
    std::vector<UIPage*> pages;
    for (int i = 0; i < 258; ++i) pages.push_back(&NewPage("P" + std::to_string(i)));

    // Fills indexes 0 to 256, one entry above the limit, and the oldest page must still be at the
    // bottom.
    for (int i = 0; i < 257; ++i) stack.Show(pages[i]);
    EXPECT_EQ(stack.Count(), 257);
    EXPECT_EQ(stack.At(0), pages[0]);

    stack.Show(pages[257]);
    ASSERT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.At(0), pages[256]);
    EXPECT_EQ(stack.At(1), pages[257]);
    EXPECT_EQ(UIPageController::ActiveNow(), pages[257]);
}

// Counts per registration follow from "more than the limit, then keep one and add one". With limit
// 2 the stack grows 1, 2, 3; the fourth call finds 3 > 2, cuts to one entry and adds the new one,
// giving 2; the fifth finds 2, not more than 2, and gives 3. Limits 0 and 1 both settle at 2,
// because the last entry survives each cut.
TEST_F(PageStackTest, CountsFollowTheStrictlyMoreRuleForAnyLimit) {
    struct Case {
        int limit;
        std::vector<int> counts;  // after each registration
    };
    const std::vector<Case> cases = {
        {0, {1, 2, 2, 2}},
        {1, {1, 2, 2, 2}},
        {2, {1, 2, 3, 2, 3}},
        {3, {1, 2, 3, 4, 2}},
    };
    // One page is enough, because repeated registrations of the same page count as separate
    // entries.
    UIPage& page = NewPage("A");
    for (const Case& c : cases) {
        // A new stack per case starts the count from empty; the limit is the constructor's
        // argument.
        UIPageController stack(c.limit);
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            stack.Show(&page);
            EXPECT_EQ(stack.Count(), c.counts[i])
                << "limit " << c.limit << ", registration " << i + 1;
        }
    }
}

TEST_F(PageStackTest, LogsEachRegistrationWithThePagesTextForm) {
    UIPageController stack;
    UIPage& a = NewPage("A");
    stack.Show(&a);
    // A null page is a legal registration: it takes an entry, clears the active page and logs an
    // empty name after the arrow. Code that reads the active page must therefore expect null even
    // when the stack is not empty.
    stack.Show(nullptr);
    EXPECT_TRUE(app.Log().Contains("Page -> A (Maroway::UI::UIPage)"));
    const auto lines = app.Log().Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "Page -> ");
    EXPECT_EQ(UIPageController::ActiveNow(), nullptr);
    EXPECT_EQ(stack.Count(), 2);
}

// After A, B, C, one Hide() leaves A, B, and the active page has to move to B together with the
// stack; otherwise the back key would be answered for a page no longer on it.
TEST_F(PageStackTest, HideDropsTheNewestEntryAndActivatesTheOneBefore) {
    UIPageController stack;
    UIPage& a = NewPage("A");
    UIPage& b = NewPage("B");
    UIPage& c = NewPage("C");
    stack.Show(&a);
    stack.Show(&b);
    stack.Show(&c);
    stack.Hide();
    ASSERT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.At(0), &a);
    EXPECT_EQ(stack.At(1), &b);
    EXPECT_EQ(UIPageController::ActiveNow(), &b);
}

// The last entry is the root and has nothing before it to activate, so Hide() leaves both it and
// the active page in place. An empty stack is tolerated the same way and stays at zero.
TEST_F(PageStackTest, HideWithFewerThanTwoEntriesKeepsTheStackAndWarns) {
    UIPageController stack;
    stack.Hide();
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(UIPageController::ActiveNow(), nullptr);

    UIPage& root = NewPage("Root");
    stack.Show(&root);
    stack.Hide();
    EXPECT_EQ(stack.Count(), 1);
    EXPECT_EQ(UIPageController::ActiveNow(), &root);
    EXPECT_TRUE(app.Log().Contains("Page stack keeps its root page; nothing removed -> 1"));
}

// Neither the active page nor the stack's entry may hand out a pointer to a destroyed page. Both
// read null straight after Destroy(), with no frame in between, and the entry's index can still be
// read.
TEST_F(PageStackTest, ActivePageIsForgottenWhenItsObjectIsDestroyed) {
    UIPageController stack;
    UIPage& a = NewPage("A");
    stack.Show(&a);
    app.Scene().Destroy(a.Object());
    EXPECT_EQ(UIPageController::ActiveNow(), nullptr);
    EXPECT_EQ(stack.At(0), nullptr);
}

// The active page is read through a static call, so it is not tied to one stack object. The inner
// scope destroys the first stack and app before the second app is built, and nothing of the first
// may show through.
TEST(PageStackRestart, ARestartedAppHasNoActivePage) {
    {
        TestApp first;
        engine::SceneObject& object = first.Scene().CreateObject("A");
        UIPageController stack;
        stack.Show(&UIPage::AddTo(object));
        ASSERT_NE(UIPageController::ActiveNow(), nullptr);
    }
    TestApp second;
    EXPECT_EQ(UIPageController::ActiveNow(), nullptr);
}

// Pages inside the composed app: injected stack, the window manager's root page.
class PageTest : public ::testing::Test {
protected:
    TestApp app;
};

// Main is registered by the window manager as the root yet stays hidden, which is why many tests
// below begin by showing it. Stay registers itself because it is not deactivated at the start;
// Other is hidden and leaves no line in the log.
TEST_F(PageTest, FirstFrameHidesPagesAndTheWindowManagerRegistersTheRoot) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& other = app.AddScreen("Other");
    TestScreen& stay = app.AddScreen("Stay", {.deactivateIsStart = false});
    app.Start();
    EXPECT_FALSE(main.Visible());
    EXPECT_FALSE(other.Visible());
    EXPECT_TRUE(stay.Visible());
    std::vector<std::string> pages = app.TakePageLog();
    std::sort(pages.begin(), pages.end());  // the engine does not fix the order of first frames
    EXPECT_TRUE(SameSequence(pages, {"Main", "Stay"}));
}

// Shows a page from its own first-frame hook, as the loading screen opens the consent page.
class FirstFrameOpener : public engine::Component {
public:
    // Has to be set before Start(), because the hook uses it without a null check.
    UIPage* target = nullptr;

protected:
    void OnFirstFrame() override { target->ShowThis(true); }
};

TEST_F(PageTest, APageShownBeforeItsOwnFirstFrameStaysShown) {
    app.AddScreen("Main");
    // Scene order: the opener's first-frame hook runs before the page's own.
    auto& opener = app.Scene().CreateObject("Opener", app.canvas).AddComponent<FirstFrameOpener>();
    // Added after the opener, so its own first frame comes when it is already shown. With the
    // default deactivateIsStart that frame would normally hide it; a page already shown must be
    // left alone.
    TestScreen& consent = app.AddScreen("Consent");
    opener.target = consent.page;
    app.Start();
    EXPECT_TRUE(consent.Visible());
    EXPECT_EQ(TestApp::Active(), "Consent");
    EXPECT_EQ(consent.page->PreviousPage(), app.screens[0]->page)
        << "the root registered before it";
}

// ShowThis(false) normally hides the active page it replaces, which here would be the page itself.
// The page is logged again but stays visible, and its previous page remains Main; if it became
// List, going back would lead nowhere.
TEST_F(PageTest, ShowThisOnTheActivePageAppendsItAgainAndHidesNothing) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    app.Start();
    list.page->ShowThis(false);
    ASSERT_EQ(TestApp::Active(), "List");
    app.TakePageLog();

    list.page->ShowThis(false);
    EXPECT_TRUE(SameSequence(app.TakePageLog(), {"List"}));
    EXPECT_TRUE(list.Visible());
    EXPECT_EQ(list.page->PreviousPage(), main.page);  // unchanged
}

// The true argument leaves the current page visible under the new one. Back() then hides just the
// popup and writes one page line for List, the page it returns to.
TEST_F(PageTest, PopupShownWithoutHideKeepsThePageUnderItAndBackReturnsToIt) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    TestScreen& popup = app.AddScreen("Popup");
    app.Start();
    list.page->ShowThis(false);
    popup.page->ShowThis(true);
    EXPECT_EQ(app.Visible(), "List,Popup");
    EXPECT_EQ(popup.page->PreviousPage(), list.page);
    app.TakePageLog();

    popup.page->Back();
    EXPECT_EQ(app.Visible(), "List");
    EXPECT_EQ(TestApp::Active(), "List");
    EXPECT_TRUE(SameSequence(app.TakePageLog(), {"List"}));
    (void)main;
}

// Show() makes a page visible without registering it or recording where it came from, so Back()
// has no target. It must then keep the page visible and not hide it with nothing in its place.
TEST_F(PageTest, BackOnAPageOnlyEverShownDirectlyDoesNothing) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& message = app.AddScreen("Message");
    app.Start();
    main.page->ShowThis(false);
    message.page->Show();
    app.TakePageLog();

    message.page->Back();
    EXPECT_EQ(app.Visible(), "Main,Message");
    EXPECT_TRUE(app.TakePageLog().empty());
}

// List and Popup are both visible and both allow the key, so a press handled per visible page
// would close two at once. The first press goes from Popup to List, and a second, separate press
// from List to Main.
TEST_F(PageTest, BackKeyWithTwoVisiblePagesTakesOnlyTheTopOneBackOneStep) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    TestScreen& popup = app.AddScreen("Popup", {.hideIsByEscape = true});
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    popup.page->ShowThis(true);
    app.TakePageLog();

    app.Engine().GetInput().QueueBackKey();
    app.Frame();
    EXPECT_EQ(app.Visible(), "List");
    EXPECT_EQ(UIPageController::ActiveNow(), list.page);
    EXPECT_EQ(app.TakePageLog().size(), 1u);
    app.Frame();
    EXPECT_EQ(app.TakePageLog().size(), 0u) << "the key is down for one frame only";

    app.Engine().GetInput().QueueBackKey();
    app.Frame();
    EXPECT_EQ(app.Visible(), "Main");
    EXPECT_EQ(UIPageController::ActiveNow(), main.page);
}

// A list closed onto from a description page remembers that page; going back shows it, and the
// page shown must not take the same press back to the list later in the frame.
TEST_F(PageTest, PageShownByTheBackKeyDoesNotTakeTheSamePress) {
    // The visits run Main, List, Description, List, so List and Description each have the other as
    // previous page. A press handled twice in one frame would go to Description and straight back
    // to List, and the user would see nothing happen.
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    TestScreen& description = app.AddScreen("Description", {.hideIsByEscape = true});
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    description.page->ShowThis(false);
    list.page->ShowThis(false);
    ASSERT_EQ(list.page->PreviousPage(), description.page);

    app.Engine().GetInput().QueueBackKey();
    app.Frame();
    EXPECT_EQ(app.Visible(), "Description");
    EXPECT_EQ(UIPageController::ActiveNow(), description.page);
}

// backPage takes precedence over the recorded previous page for the key. List replaces Result, and
// PreviousPage() still says so, yet the press leads to Main. The setting is made before List is
// shown and survives the showing.
TEST_F(PageTest, BackPageIsWhereTheBackKeyLeadsWhateverThePageReplaced) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    TestScreen& result = app.AddScreen("Result");
    app.Start();
    main.page->ShowThis(false);
    list.page->backPage = main.page;
    result.page->ShowThis(false);
    list.page->ShowThis(false);
    ASSERT_EQ(list.page->PreviousPage(), result.page);

    app.Engine().GetInput().QueueBackKey();
    app.Frame();
    EXPECT_EQ(app.Visible(), "Main");
    EXPECT_EQ(UIPageController::ActiveNow(), main.page);
}

// The install page stays visible under the result page of a manual install; only the active
// page answers the key, so the one underneath does not move.
TEST_F(PageTest, BackKeyLeavesAVisiblePageUnderTheActiveOneAlone) {
    // Install allows the key but is not active, while Result is active but does not allow it. Both
    // conditions must hold on the same page, so the press changes nothing.
    TestScreen& main = app.AddScreen("Main");
    TestScreen& install = app.AddScreen("Install", {.hideIsByEscape = true});
    TestScreen& result = app.AddScreen("Result");
    app.Start();
    main.page->ShowThis(false);
    install.page->ShowThis(false);
    result.page->ShowThis(true);
    app.TakePageLog();

    app.Engine().GetInput().QueueBackKey();
    app.Frame();
    EXPECT_EQ(app.Visible(), "Install,Result");
    EXPECT_EQ(UIPageController::ActiveNow(), result.page);
    EXPECT_TRUE(app.TakePageLog().empty());
}

// A second way back from a page already left would show its previous page over whatever was
// opened since.
TEST_F(PageTest, BackFromAHiddenPageChangesNothing) {
    // Help was opened from Main and has gone back to it. Without the check for a hidden page, the
    // second Back() would bring Main up over List.
    TestScreen& main = app.AddScreen("Main");
    TestScreen& help = app.AddScreen("Help");
    TestScreen& list = app.AddScreen("List");
    app.Start();
    main.page->ShowThis(false);
    help.page->ShowThis(false);
    help.page->Back();
    list.page->ShowThis(false);
    app.TakePageLog();

    help.page->Back();
    EXPECT_EQ(app.Visible(), "List");
    EXPECT_EQ(UIPageController::ActiveNow(), list.page);
    EXPECT_TRUE(app.TakePageLog().empty());
}

// A way back begun on a page holds until the page is hidden or registered again; a second one
// is refused while the first is under way, and the page takes no presses meanwhile.
TEST_F(PageTest, AWayBackHoldsOnlyWhileThePageStaysOnTheVisitItBeganIn) {
    // Each case runs its step between the start of a way back and the question whether it still
    // holds.
    struct Case {
        const char* name;
        std::function<void(UIPage& help)> between;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"nothing else happened", [](UIPage&) {}, true},
        {"the back key went first", [](UIPage& help) { help.Back(); }, false},
        {"left and shown again",
         [](UIPage& help) {
             // The page ends up visible and active, just as when the way back began, but this is a
             // new visit. Looking at visibility alone would wrongly let the old way back finish.
             help.Back();
             help.ShowThis(false);
         },
         false},
        {"registered again while shown", [](UIPage& help) { help.ShowPrevent(); }, false},
    };
    TestScreen& main = app.AddScreen("Main");
    TestScreen& help = app.AddScreen("Help");
    app.Start();
    main.page->ShowThis(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        help.page->ShowThis(false);
        // The returned object stands for this one visit, and a null result means refusal. While it
        // holds, the page's CanvasGroup is not interactable, so a second press cannot start
        // another.
        auto way = help.page->BeginWayBack();
        ASSERT_TRUE(way);
        EXPECT_FALSE(help.page->BeginWayBack()) << "one way back at a time";
        EXPECT_FALSE(help.page->GetComponent<engine::CanvasGroup>()->interactable);
        c.between(*help.page);
        EXPECT_EQ(way->Holds(), c.holds);
        // Leaves Help hidden and Main active for the next case. The page must take presses again
        // by now, even though the way object is still alive, or it would come back dead on its
        // next visit.
        if (help.Visible()) help.page->Back();
        EXPECT_TRUE(help.page->GetComponent<engine::CanvasGroup>()->interactable);
    }
}

// List is visible without allowing the key, and Hidden allows it without being visible, so neither
// may answer.
TEST_F(PageTest, BackKeyDoesNothingWhereNoVisiblePageAllowsIt) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    app.AddScreen("Hidden", {.hideIsByEscape = true});
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    app.TakePageLog();
    app.Engine().GetInput().QueueBackKey();
    app.Frame();
    EXPECT_EQ(app.Visible(), "List");
    EXPECT_TRUE(app.TakePageLog().empty());
}

// Replacing an animated page is not finished when ShowThis() returns: Main stays active until its
// reverse transition ends, between 0.3 and 0.6 seconds later. Only then is List registered and
// shown. The first 0.6 seconds let Main's own show transition finish beforehand.
TEST_F(PageTest, HandOverWaitsForTheReverseTransitionOfAnAnimatedBaseScreen) {
    TestScreen& main = app.AddScreen("Main", {.screenAnimation = true});
    TestScreen& list = app.AddScreen("List");
    app.Start();
    main.page->ShowThis(false);
    app.RunFor(0.6);
    app.TakePageLog();

    list.page->ShowThis(false);
    EXPECT_EQ(TestApp::Active(), "Main") << "nothing registered before the transition ends";
    EXPECT_FALSE(list.Visible());
    app.RunFor(0.3);
    EXPECT_EQ(TestApp::Active(), "Main");
    app.RunFor(0.3);
    EXPECT_EQ(TestApp::Active(), "List");
    EXPECT_EQ(app.Visible(), "List");
    EXPECT_TRUE(SameSequence(app.TakePageLog(), {"List"}));
}

// No frame runs between the calls and the checks, so callers may rely on the new page being active
// as soon as ShowThis() returns when the replaced page has no animated BaseScreen.
TEST_F(PageTest, HandOverWithoutAnAnimatedBaseScreenHappensInsideTheCall) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List");
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    EXPECT_EQ(TestApp::Active(), "List");
    EXPECT_EQ(app.Visible(), "List");
}

// List has no transition of its own, so Back() registers Main inside the call. Main then plays its
// show transition with its buttons blocked, and they must be released once it ends.
TEST_F(PageTest, GoingBackToAPageWithAnAnimatedBaseScreenPlaysItsShowTransition) {
    TestScreen& main = app.AddScreen("Main", {.screenAnimation = true});
    TestScreen& list = app.AddScreen("List");
    app.Start();
    main.page->ShowThis(false);
    app.RunFor(0.6);
    list.page->ShowThis(false);
    app.RunFor(0.6);
    ASSERT_EQ(TestApp::Active(), "List");

    list.page->Back();
    EXPECT_EQ(TestApp::Active(), "Main");
    EXPECT_TRUE(main.screen->IsButtonsBlocked()) << "the show transition is running";
    app.RunFor(0.6);
    EXPECT_FALSE(main.screen->IsButtonsBlocked());
}

TEST_F(PageTest, ShowThisReplacingWithNoActivePageShowsThePageOverNothing) {
    TestScreen& only = app.AddScreen("Only");
    // Cleared before Start(), because the window manager registers its root once the scene starts.
    app.windowsManager->mainScreenController = nullptr;  // no root page registered
    app.Start();
    ASSERT_EQ(UIPageController::ActiveNow(), nullptr);

    // There is no page to hide or to remember, so the page is still shown and registered, its
    // previous page stays null, and the log records the unusual case.
    only.page->ShowThis(false);
    EXPECT_EQ(TestApp::Active(), "Only");
    EXPECT_TRUE(only.Visible());
    EXPECT_EQ(only.page->PreviousPage(), nullptr);
    EXPECT_TRUE(
        app.Log().Contains("Page shown in place of no active page -> Only (Maroway::UI::UIPage)"));
}

// ShowActive() brings a page in line with the active one: Other, made visible by Show() but never
// registered, is hidden, while Main stays visible and takes clicks.
TEST_F(PageTest, ShowActiveHidesAPageThatIsNotTheActiveOne) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& other = app.AddScreen("Other");
    app.Start();
    main.page->ShowThis(false);
    other.page->Show();
    other.page->ShowActive();
    EXPECT_FALSE(other.Visible());
    main.page->ShowActive();
    EXPECT_TRUE(main.Visible());
    EXPECT_TRUE(main.object->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
}

// A page the container never saw (added after the scene was injected) has no page stack: a
// mistake in building the scene, which stops a debug or test run when the page registers.
TEST(PageDeathTest, APageNeverInjectedStopsWhenItRegisters) {
    // In this style the child process runs the test again from its beginning instead of continuing
    // from a fork, which suits a program that may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApp app;
    app.Start();
    UIPage& late = UIPage::AddTo(app.Scene().CreateObject("Late"));
    // Makes the page register on its first frame, which is where the missing stack is noticed.
    // With the default it would just be hidden, and the frame would not reach the check.
    late.deactivateIsStart = false;
    EXPECT_DEATH(
        app.Frame(),
        "programming error: Page has no page stack \\(not injected\\); not registered -> Late");
    late.Object().SetActive(false);  // this process's own frames must not reach it
}

}  // namespace
}  // namespace maroway_test
