// Transition sequences: the build step, append and join placement, reversal, alpha fades, the
// end callbacks, and the tween controller's own sequences.
#include <gtest/gtest.h>

#include <sstream>

#include "app/ui/framework/transition_sequence.h"
#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

using namespace Maroway;

// A BaseScreen with its own elements on panels, sampled over time.
class TransitionTest : public ::testing::Test {
protected:
    // Only builds objects. Each test adds its elements and then calls app.Start() itself, because
    // a BaseScreen added after the start gets no tween controller and ends its transitions at
    // once.
    void SetUp() override {
        owner = &app.Scene().CreateObject("Owner", app.canvas);
        owner->AddComponent<engine::LayoutRect>();
        screen = &owner->AddComponent<BaseScreen>();
        screen->withAnimation = true;
    }

    AnimationPositionElement& Slide(const std::string& name, AnimationMode mode, float duration,
                                    engine::Vec3 from, engine::Vec3 to) {
        engine::SceneObject& panel = app.Scene().CreateObject(name, owner);
        auto& rect = panel.AddComponent<engine::LayoutRect>();
        auto& element = panel.AddComponent<AnimationPositionElement>();
        element.target = &rect;
        element.animationElementModel = {mode, duration, from, to};
        // The order of Slide and FadeElement calls is the order in which the transition reads its
        // elements, so a Join element plays together with the one added before it.
        screen->animationElements.emplace_back(&element);
        return element;
    }

    // A fade is added as Append with 0.5 s, so when it plays it takes its own slot after the
    // elements before it.
    AnimationAlphaElement& FadeElement(const std::string& name, float from, float to) {
        engine::SceneObject& panel = app.Scene().CreateObject(name, owner);
        panel.AddComponent<engine::LayoutRect>();
        auto& image = panel.AddComponent<engine::Image>();
        auto& element = panel.AddComponent<AnimationAlphaElement>();
        element.target = &image;
        element.animationElementModel = {AnimationMode::Append, 0.5f, from, to};
        screen->animationElements.emplace_back(&element);
        return element;
    }

    static float X(const AnimationPositionElement& e) { return e.Target()->LocalPosition().x; }

    // "x1 x2 x3" rounded, so a timeline reads at a glance.
    std::string Sample(const std::vector<AnimationPositionElement*>& elements) {
        // The position of a new stream is 0, so a space goes before each value except the first.
        // Rounding means that "0" stands for anything nearer to 0 than half a unit, not for an
        // exact arrival.
        std::ostringstream out;
        for (auto* e : elements)
            out << (out.tellp() > 0 ? " " : "") << static_cast<int>(std::lround(X(*e)));
        return out.str();
    }

    // Samples at the given times after the start.
    std::vector<std::string> Timeline(const std::vector<AnimationPositionElement*>& elements,
                                      const std::vector<double>& times) {
        std::vector<std::string> out;
        // Times count from this call, not from Show or Hide, so call it straight after starting
        // the transition. They must ascend, since frames only move time forward; each sample is
        // taken on the first frame at or past its time. The 1e-9 slack stops rounding in the
        // summed frame times from costing one extra frame.
        const double start = app.Time();
        for (double t : times) {
            while (app.Time() - start < t - 1e-9) app.Frame();
            out.push_back(Sample(elements));
        }
        return out;
    }

    TestApp app;
    engine::SceneObject* owner = nullptr;
    BaseScreen* screen = nullptr;
};

TEST_F(TransitionTest, ForwardSlideStartsAtTheStartValueAndArrivesInHalfASecond) {
    auto& slide = Slide("panel", AnimationMode::Append, 0.5f, {0, -100, 0}, {0, 0, 0});
    app.Start();
    // Moves the panel away from both ends of the slide, so the next check can pass only if Show
    // itself places it at the start value.
    slide.Target()->SetLocalPosition({0, 40, 0});

    screen->Show();
    EXPECT_EQ(slide.Target()->LocalPosition(), (engine::Vec3{0, -100, 0}))
        << "placed while building";
    // Half of the 0.5 s slide. The bounds are loose on purpose, so the check holds for any easing
    // that stays between the two ends.
    app.RunFor(0.25);
    const float midway = slide.Target()->LocalPosition().y;
    EXPECT_GT(midway, -100.0f);
    EXPECT_LT(midway, 0.0f);
    // 0.25 + 0.3 = 0.55 s in total, a little more than the 0.5 s duration, so the last step is
    // surely played.
    app.RunFor(0.3);
    EXPECT_EQ(slide.Target()->LocalPosition(), (engine::Vec3{0, 0, 0}));

    bool ready = false;
    screen->Hide([&] { ready = true; });
    EXPECT_EQ(slide.Target()->LocalPosition(), (engine::Vec3{0, 0, 0}))
        << "reverse starts at the end value";
    app.RunFor(0.55);
    EXPECT_EQ(slide.Target()->LocalPosition(), (engine::Vec3{0, -100, 0}));
    EXPECT_TRUE(ready);
}

// The expected schedule is a from 0 to 0.5 s, b joined to it from 0 to 0.25 s, and c from 0.5 to
// 1.0 s. c has to wait for the longer of the joined pair, although b is the one added just before
// it.
TEST_F(TransitionTest, AppendJoinAppendRunsTheSecondWithTheFirstAndTheThirdAfterTheLonger) {
    auto& a = Slide("a", AnimationMode::Append, 0.5f, {100, 0, 0}, {0, 0, 0});
    auto& b = Slide("b", AnimationMode::Join, 0.25f, {200, 0, 0}, {0, 0, 0});
    auto& c = Slide("c", AnimationMode::Append, 0.5f, {300, 0, 0}, {0, 0, 0});
    app.Start();
    screen->Show();
    // Build step: every target at its from value before anything plays.
    EXPECT_EQ(Sample({&a, &b, &c}), "100 200 300");
    const auto timeline = Timeline({&a, &b, &c}, {0.3, 0.55, 1.1});
    // 0.3: a still moving, b done, c waiting at its from value; 0.55: c moving; 1.1: all done.
    ASSERT_EQ(timeline.size(), 3u);
    EXPECT_GT(X(a), -1.0f);
    std::istringstream at03(timeline[0]);
    int ax, bx, cx;
    at03 >> ax >> bx >> cx;
    EXPECT_GT(ax, 0);
    EXPECT_LT(ax, 100);
    EXPECT_EQ(bx, 0);
    EXPECT_EQ(cx, 300);
    std::istringstream at055(timeline[1]);
    // At 0.55 s c has been moving for about 0.05 s, so it has left 300 but is still well short of
    // 0.
    at055 >> ax >> bx >> cx;
    EXPECT_EQ(ax, 0);
    EXPECT_LT(cx, 300);
    EXPECT_GT(cx, 0);
    EXPECT_EQ(timeline[2], "0 0 0");
}

// Tells swapped values apart from a sequence played backwards. Here a and b still move first and c
// last, each from its end value to its start value. Played backwards, c would move first, and at
// 0.3 s a and b would both still read 0.
TEST_F(TransitionTest, ReverseKeepsThePlacementAndSwapsEachElementsValues) {
    auto& a = Slide("a", AnimationMode::Append, 0.5f, {100, 0, 0}, {0, 0, 0});
    auto& b = Slide("b", AnimationMode::Join, 0.25f, {200, 0, 0}, {0, 0, 0});
    auto& c = Slide("c", AnimationMode::Append, 0.5f, {300, 0, 0}, {0, 0, 0});
    app.Start();
    // An empty callback is accepted; the transition plays the same without one.
    screen->Hide({});
    EXPECT_EQ(Sample({&a, &b, &c}), "0 0 0") << "each from value is the end value";
    const auto timeline = Timeline({&a, &b, &c}, {0.3, 0.55, 1.1});
    std::istringstream at03(timeline[0]);
    int ax, bx, cx;
    at03 >> ax >> bx >> cx;
    EXPECT_GT(ax, 0);
    EXPECT_LT(ax, 100);
    EXPECT_EQ(bx, 200) << "joined to the first, not played backwards";
    EXPECT_EQ(cx, 0) << "still last, waiting at its from value";
    EXPECT_EQ(timeline[2], "100 200 300");
}

TEST_F(TransitionTest, FadeStartsAtItsFromAlphaAndKeepsTheColour) {
    auto& fade = FadeElement("fade", 0.0f, 1.0f);
    app.Start();
    // The alpha of 0.5 is neither end of the fade, so reading 0 right after Show proves the
    // placement. The three colour channels differ, so a mix-up between them would show in the last
    // check.
    fade.Target()->color = {0.2f, 0.4f, 0.6f, 0.5f};
    screen->Show();
    EXPECT_EQ(fade.Target()->color.a, 0.0f);
    app.RunFor(0.6);
    EXPECT_EQ(fade.Target()->color, (engine::Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(TransitionTest, UnknownModeAddsNoTweenAndLeavesTheTargetAlone) {
    // A mode value other than Append and Join stands for broken scene data.
    auto& odd = Slide("odd", static_cast<AnimationMode>(7), 0.5f, {100, 0, 0}, {0, 0, 0});
    app.Start();
    // 42 is neither end of the slide, so both a placement and a tween would be noticed.
    odd.Target()->SetLocalPosition({42, 0, 0});
    bool ready = false;
    screen->Hide([&] { ready = true; });
    // Far less than the element's 0.5 s: the end callback arrives this early only if the skipped
    // element adds no time to the sequence.
    app.RunFor(0.1);
    EXPECT_EQ(X(odd), 42.0f);
    EXPECT_TRUE(ready);
}

TEST_F(TransitionTest, NoElementsStillUnblocksAndThenFinishes) {
    app.Start();
    // Starts as true, so it can turn false only if the callback runs and finds the buttons already
    // unblocked.
    bool blockedAtFinish = true;
    screen->Hide([&] { blockedAtFinish = screen->IsButtonsBlocked(); });
    // Even an empty transition does not end inside Hide; it takes the next frame to finish, and
    // the buttons stay blocked until then.
    EXPECT_TRUE(screen->IsButtonsBlocked());
    app.Frame();
    EXPECT_FALSE(blockedAtFinish);
    EXPECT_FALSE(screen->IsButtonsBlocked());
}

TEST_F(TransitionTest, BaseScreenWithoutAnimationRunsTheActionAtOnceAndStaysBlocked) {
    app.Start();
    // Changed after the start, so the flag must be read when Hide is called. With no transition to
    // end, nothing unblocks the buttons again.
    screen->withAnimation = false;
    bool ready = false;
    screen->Hide([&] { ready = true; });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(screen->IsButtonsBlocked());
}

TEST_F(TransitionTest, CloseButtonOfABaseScreenPlaysTheClickUntilDestroyed) {
    engine::SceneObject& close = app.Scene().CreateObject("closeButton", owner);
    close.AddComponent<engine::LayoutRect>();
    auto& button = close.AddComponent<engine::Button>();
    screen->closeButton = &button;
    app.Start();
    // Throws away sounds counted during the start, so the next call counts the click alone.
    app.TakeSounds();
    button.onClick.Invoke();
    EXPECT_EQ(app.TakeSounds(), 1);
    // The button outlives the screen, so the screen must take its listener off when destroyed; a
    // click would otherwise call into a component that is gone.
    app.Scene().Destroy(*screen);
    EXPECT_EQ(button.onClick.ListenerCount(), 0u);
}

TEST_F(TransitionTest, TweenControllerWithoutASequenceMakesItsOwn) {
    auto& slide = Slide("panel", AnimationMode::Append, 0.5f, {0, -100, 0}, {0, 0, 0});
    app.Start();
    // The last argument asks for the reverse direction: the panel is placed at its end value 0
    // within the call and then travels to -100.
    app.tweenController->AppendPositionTween(nullptr, slide, true);
    EXPECT_EQ(slide.Target()->LocalPosition(), (engine::Vec3{0, 0, 0}));
    app.RunFor(0.6);
    EXPECT_EQ(slide.Target()->LocalPosition(), (engine::Vec3{0, -100, 0}));
}

// A broken scene must not crash a transition or leave its owner blocked: an alpha element whose
// object was never active (still reading as a position element), a missing element and an element
// without a target are skipped; the rest still plays and the end callbacks still run.
TEST_F(TransitionTest, ElementsOutsideTheContractAreSkippedAndTheTransitionStillEnds) {
    auto& slide = Slide("slide", AnimationMode::Append, 0.5f, {100, 0, 0}, {0, 0, 0});
    auto& neverActive = FadeElement("neverActive", 0.0f, 1.0f);
    // Must come before the start: an element gets its real type when it first becomes active, and
    // this one never does.
    neverActive.Object().SetActive(false);
    auto& noTarget = Slide("noTarget", AnimationMode::Join, 0.5f, {5, 0, 0}, {0, 0, 0});
    noTarget.target = nullptr;
    screen->animationElements.emplace_back(nullptr);
    app.Start();
    // Neither end of the fade, so a placement at 0 or 1 would be seen.
    neverActive.Target()->color.a = 0.5f;

    bool ready = false;
    screen->Hide([&] { ready = true; });
    EXPECT_EQ(neverActive.Target()->color.a, 0.5f);
    // Enough for the slide's 0.5 s only. Had the fade been appended after it, the end would come
    // at 1.0 s and the callback would not have run yet.
    app.RunFor(0.6);
    EXPECT_EQ(X(slide), 100.0f);
    EXPECT_TRUE(ready);
    EXPECT_FALSE(screen->IsButtonsBlocked());
    EXPECT_TRUE(app.Log().Contains(
        "Transition element has no type yet (never active); skipped -> neverActive"));
}

// A BaseScreen that never received its tween controller ends its transition at once, in order.
TEST_F(TransitionTest, WithoutATweenControllerTheTransitionEndsAtOnce) {
    app.Start();
    // Created after the start, so the container has already done its injection and this screen is
    // left without a tween controller.
    engine::SceneObject& late = app.Scene().CreateObject("Late", app.canvas);
    auto& lateScreen = late.AddComponent<BaseScreen>();
    lateScreen.withAnimation = true;
    std::vector<std::string> order;
    lateScreen.Hide([&] {
        order.push_back(lateScreen.IsButtonsBlocked() ? "finish blocked" : "finish unblocked");
    });
    // No frame has run, so the callback came from inside Hide. Comparing the whole list also
    // catches a callback that runs twice or sees blocked buttons.
    EXPECT_EQ(order, (std::vector<std::string>{"finish unblocked"}));
    EXPECT_TRUE(
        app.Log().Contains("Screen transition without a tween controller; ended at once -> Late"));
}

TEST_F(TransitionTest, ElementTypesAreWrittenAtCreation) {
    auto& slide = Slide("panel", AnimationMode::Append, 0.5f, {}, {});
    auto& fade = FadeElement("fade", 0, 1);
    // Position is also what an element reads before its type is written, so a fade that was never
    // active looks like a slide. Code that goes by the type must first know that the element has
    // been active.
    EXPECT_EQ(fade.AnimationType(), AnimationType::Position) << "never active yet";
    app.Start();
    EXPECT_EQ(slide.AnimationType(), AnimationType::Position);
    EXPECT_EQ(fade.AnimationType(), AnimationType::Alpha);
}

}  // namespace
}  // namespace maroway_test
