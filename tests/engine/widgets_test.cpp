// Layout rectangles, events and the widgets' own behaviour (presses through the raycast are in
// input_test.cpp).
#include <stdexcept>

#include "engine/widgets.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Compares each axis separately within a thousandth, because rotated and scaled positions come out
// of float arithmetic and rarely match exactly. It reads nothing but x and y, so it serves points
// and sizes alike.
MATCHER_P2(NearPoint, x, y, "") {
    return std::abs(arg.x - x) < 1e-3f && std::abs(arg.y - y) < 1e-3f;
}

// ---- layout rectangles -------------------------------------------------------------------------

class Layout : public EngineTest {
protected:
    Layout()
        : parent_(Make("Parent").AddComponent<LayoutRect>()),
          child_(Make("Child", &parent_.Object()).AddComponent<LayoutRect>()) {
        // A root's position is in world space: this one spans (300,900)-(700,1100).
        parent_.anchoredPosition = {500, 1000};
        parent_.sizeDelta = {400, 200};
    }
    // Declared before child_ and therefore initialised first. The constructor needs that order,
    // since it makes the child under parent_.Object().
    LayoutRect& parent_;
    LayoutRect& child_;
};

TEST_F(Layout, WorldCornersFollowAnchorsPivotRotationAndScaleThroughTheParentChain) {
    struct Case {
        const char* name;
        // Gets a fresh pair on each round and sets only what differs from the defaults. The parent
        // is passed too, because some cases turn or scale it and expect the child to follow.
        std::function<void(LayoutRect& parent, LayoutRect& child)> arrange;
        std::array<Vec2, 4> corners;  // lower-left, upper-left, upper-right, lower-right
    };
    const std::vector<Case> cases = {
        {"centred on the parent's pivot",
         [](LayoutRect&, LayoutRect& c) {
             c.sizeDelta = {100, 50};
         },
         {{{450, 975}, {450, 1025}, {550, 1025}, {550, 975}}}},
        {"stretched with a margin",
         [](LayoutRect&, LayoutRect& c) {
             c.anchorMin = {0, 0};
             c.anchorMax = {1, 1};
             // With the anchors on the parent's opposite corners, sizeDelta is added to the
             // parent's size: 400 - 20 = 380 wide and 200 - 20 = 180 high. The centred pivot
             // splits that into a margin of 10 on every side.
             c.sizeDelta = {-20, -20};
         },
         {{{310, 910}, {310, 1090}, {690, 1090}, {690, 910}}}},
        {"top-left anchor and pivot, offset inwards",
         [](LayoutRect&, LayoutRect& c) {
             // The anchor is the parent's top-left corner, (300,1100). The offset (10,-10) puts
             // the child's own top-left corner at (310,1090), and from there it extends 100 right
             // and 50 down.
             c.anchorMin = c.anchorMax = c.pivot = {0, 1};
             c.sizeDelta = {100, 50};
             c.anchoredPosition = {10, -10};
         },
         {{{310, 1040}, {310, 1090}, {410, 1090}, {410, 1040}}}},
        {"rotated a quarter turn about a corner pivot",
         [](LayoutRect&, LayoutRect& c) {
             c.pivot = {0, 0};
             c.sizeDelta = {100, 50};
             // Positive angles turn counter-clockwise. The pivot stays at (500,1000), and the
             // upper-right corner, (100,50) from it, turns to (-50,100) and lands on (450,1100).
             // The corners keep the names of the unrotated rectangle, so "upper-left" ends up at
             // (450,1000).
             c.rotation = 90;
         },
         {{{500, 1000}, {450, 1000}, {450, 1100}, {500, 1100}}}},
        {"scaled about its pivot",
         [](LayoutRect&, LayoutRect& c) {
             c.sizeDelta = {100, 50};
             // Half extents of 50 by 25 double to 100 by 50 around the centre (500,1000), which
             // itself does not move.
             c.scale = {2, 2, 1};
         },
         {{{400, 950}, {400, 1050}, {600, 1050}, {600, 950}}}},
        {"offset inside a parent turned half a turn",
         [](LayoutRect& p, LayoutRect& c) {
             // The parent's turn applies to the child's offset as well as its corners: (100,0)
             // becomes (-100,0), so the child is centred on (400,1000) instead of (600,1000).
             p.rotation = 180;
             c.sizeDelta = {100, 50};
             c.anchoredPosition = {100, 0};
         },
         {{{450, 1025}, {450, 975}, {350, 975}, {350, 1025}}}},
        {"inside a parent scaled by a half",
         [](LayoutRect& p, LayoutRect& c) {
             p.scale = {0.5f, 0.5f, 1};
             c.anchorMin = {0, 0};
             c.anchorMax = {1, 1};
             // The child takes the parent's unscaled 400 by 200, and the parent's scale then
             // halves it in world space to 200 by 100.
             c.sizeDelta = {0, 0};
         },
         {{{400, 950}, {400, 1050}, {600, 1050}, {600, 950}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parent and child for each case keep one case's rotation, scale or anchors out of
        // the next. The fixture's parent_ only supplies the position and size.
        LayoutRect& p = Make("P").AddComponent<LayoutRect>();
        p.anchoredPosition = parent_.anchoredPosition;
        p.sizeDelta = parent_.sizeDelta;
        LayoutRect& r = Make("C", &p.Object()).AddComponent<LayoutRect>();
        c.arrange(p, r);
        const auto got = r.WorldCorners();
        EXPECT_THAT(got, ElementsAre(NearPoint(c.corners[0].x, c.corners[0].y),
                                     NearPoint(c.corners[1].x, c.corners[1].y),
                                     NearPoint(c.corners[2].x, c.corners[2].y),
                                     NearPoint(c.corners[3].x, c.corners[3].y)));
        scene().Destroy(p.Object());
    }
}

TEST_F(Layout, LocalPositionAndSizeAreIndependentOfTheAnchors) {
    child_.anchorMin = child_.anchorMax = child_.pivot = {0, 1};
    // The local position is measured from the parent's pivot, here its centre. The anchor lies at
    // (-200,100) from there, so the anchored position is -150 + 200 = 50 and 60 - 100 = -40. The
    // depth, 3, must survive the round trip.
    child_.SetLocalPosition({-150, 60, 3});
    EXPECT_THAT(child_.anchoredPosition,
                NearPoint(50, -40));  // from the top-left corner (-200,100)
    EXPECT_EQ(child_.LocalPosition(), (Vec3{-150, 60, 3}));

    // The anchors now span the bottom edge: stretched across, a single point vertically. SetSize
    // therefore has to store the width as a difference, 300 - 400 = -100, but the height as it is,
    // 80.
    child_.anchorMin = {0, 0};
    child_.anchorMax = {1, 0};
    child_.SetSize({300, 80});
    EXPECT_THAT(child_.sizeDelta, NearPoint(-100, 80));
    EXPECT_THAT(child_.Size(), NearPoint(300, 80));
    // The stored -100 stays put, so the width becomes 500 - 100 = 400. The height does not depend
    // on the parent.
    parent_.sizeDelta = {500, 200};  // a stretched child follows its parent
    EXPECT_THAT(child_.Size(), NearPoint(400, 80));
}

TEST_F(Layout, CanvasScalesTheReferenceLayoutToTheScreen) {
    struct Case {
        int width, height;
        // How far the scale follows the height ratio rather than the width ratio, and the scale
        // expected from it. At 1080x960 the ratios to a 1080x1920 layout are 1 and 0.5: match 0
        // gives 1, match 1 gives 0.5, and halfway gives their geometric mean, the square root of
        // 0.5, not the average 0.75.
        float match, factor;
    };
    for (const Case c :
         {Case{1080, 1920, 0.5f, 1}, Case{2160, 3840, 0.5f, 2}, Case{1080, 960, 0, 1},
          Case{1080, 960, 1, 0.5f}, Case{1080, 960, 0.5f, 0.70710678f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " +
                     std::to_string(c.match));
        engine_.Screen().width = c.width;
        engine_.Screen().height = c.height;
        auto& object = Make("Canvas");
        auto& rect = object.AddComponent<LayoutRect>();
        auto& canvas = object.AddComponent<Canvas>();
        canvas.matchWidthOrHeight = c.match;
        // Runs after the screen size and the match are set, since both decide the result.
        canvas.Fit();
        EXPECT_NEAR(canvas.ScaleFactor(), c.factor, 1e-5f);
        // Whatever the factor, the canvas must cover the screen exactly from its lower-left
        // corner: a smaller scale is made up for by a larger local size.
        const Rect world = rect.WorldRect();
        EXPECT_NEAR(world.x, 0, 1e-2f);
        EXPECT_NEAR(world.y, 0, 1e-2f);
        EXPECT_NEAR(world.width, static_cast<float>(c.width), 1e-2f);
        EXPECT_NEAR(world.height, static_cast<float>(c.height), 1e-2f);
        scene().Destroy(object);
    }
}

TEST_F(Layout, ContentSizeFitterStacksActiveChildrenTopToBottomAndWrapsThem) {
    auto& list = parent_.Object().AddComponent<ContentSizeFitter>();
    list.spacing = 10;
    list.padding = 5;
    child_.sizeDelta = {100, 100};
    auto& hidden = Make("Hidden", &parent_.Object()).AddComponent<LayoutRect>();
    hidden.sizeDelta = {100, 50};
    // An inactive child takes no height and no spacing either, so a single gap of 10 separates the
    // two that remain.
    hidden.Object().SetActive(false);
    auto& last = Make("Last", &parent_.Object()).AddComponent<LayoutRect>();
    last.sizeDelta = {100, 30};
    list.Apply();
    EXPECT_FLOAT_EQ(parent_.Size().y, 5 + 100 + 10 + 30 + 5);
    const Rect first = child_.LocalRect(), second = last.LocalRect();
    // The fitted height is 150, and the parent's centred pivot puts its top at 75 and its bottom
    // at -75. The first child runs from 70 to -30, the second from -40 to -70, which leaves the
    // padding of 5 at both ends.
    EXPECT_FLOAT_EQ(first.y + first.height, 75 - 5);
    EXPECT_FLOAT_EQ(second.y + second.height, first.y - 10);
    EXPECT_FLOAT_EQ(second.y, -75 + 5);
}

// Lines are estimated by characters, not bytes, and a text's own breaks start new lines. At width
// 52 and font size 10 a line holds ten characters.
TEST(EstimatedLines, CountCharactersAndKeepTheTextsOwnLineBreaks) {
    const std::string cyrillicTen = "\u041a\u0430\u043c\u0435\u043d\u044c\u043a\u0430\u043c\u0435";
    // Empty text still counts as one line, and a trailing break opens another, so "one\ntwo\n"
    // makes three. In the last case eleven characters wrap to two lines before the text's own
    // break adds the third.
    const struct {
        std::string text;
        int lines;
    } cases[] = {
        {"", 1},           {"0123456789", 1},     {"0123456789a", 2},
        {cyrillicTen, 1},  // twenty bytes
        {"one\ntwo\n", 3}, {"0123456789a\nb", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::EstimatedLines(c.text, 52, 10), c.lines) << c.text;
}

// ---- events ------------------------------------------------------------------------------------

struct Listener {
    // Borrowed, and shared between listeners, so that the entries show the order of calls across
    // all of them.
    Trace* trace;
    std::string name;
    void A() { trace->push_back(name + ".A"); }
    void B() { trace->push_back(name + ".B"); }
    void Value(bool on) { trace->push_back(name + (on ? " on" : " off")); }
};

TEST(Event, ListenersRunInOrderAndAreRemovedByOwnerAndMember) {
    Trace t;
    Listener x{&t, "x"}, y{&t, "y"};
    Event<> e;
    e.AddListener(&x, &Listener::A).Detach();
    e.AddListener(&y, &Listener::A).Detach();
    e.AddListener([&] { t.push_back("lambda"); }).Detach();
    e.AddListener(&x, &Listener::B).Detach();
    e.Invoke();
    EXPECT_THAT(t, ElementsAre("x.A", "y.A", "lambda", "x.B"));
    t.clear();
    e.RemoveListener(&x, &Listener::A);  // neither y.A nor x.B
    e.RemoveListener(&y, &Listener::B);  // never added: nothing
    e.Invoke();
    EXPECT_THAT(t, ElementsAre("y.A", "lambda", "x.B"));

    Event<bool> v;
    v.AddListener(&x, &Listener::Value).Detach();
    v.Invoke(true);
    v.RemoveListener(&x, &Listener::Value);
    v.Invoke(false);
    // The trace was not cleared after the previous check, so its three entries come first. The
    // missing "x off" shows that removal works for events with an argument too.
    EXPECT_THAT(t, ElementsAre("y.A", "lambda", "x.B", "x on"));
}

TEST(Event, RemoveAllListenersKeepsTheSceneBuiltOnes) {
    Trace t;
    Event<> e;
    e.AddPersistentListener([&] { t.push_back("built"); });
    e.AddListener([&] { t.push_back("run time"); }).Detach();
    e.RemoveAllListeners();
    e.Invoke();
    EXPECT_THAT(t, ElementsAre("built"));
    // The count includes persistent listeners, so the one that survived is still counted.
    EXPECT_EQ(e.ListenerCount(), 1u);
}

TEST_F(EngineTest, ListenersChangingTheEventDuringInvokeAndThrowingOnesAreSafe) {
    Event<> e;
    Listener x{&trace_, "x"};
    e.AddListener([&] {
         trace_.push_back("first");
         // Takes effect within the running Invoke: x comes later in the list and must be skipped,
         // although it was registered when the call began.
         e.RemoveListener(&x, &Listener::A);
         // A listener added now waits for the next Invoke. The second Invoke adds one more, which
         // waits in turn, so the entry appears there once and not twice.
         e.AddListener([&] { trace_.push_back("added during invoke"); }).Detach();
     }).Detach();
    e.AddListener([] { throw std::runtime_error("listener broke"); }).Detach();
    e.AddListener(&x, &Listener::A).Detach();  // removed before its turn
    e.AddListener([&] { trace_.push_back("last"); }).Detach();
    e.Invoke();
    EXPECT_THAT(Take(), ElementsAre("first", "last"));
    // The exception stops at the event: it is logged with its message, and the listeners after it
    // still run.
    EXPECT_TRUE(capture_.Contains("event listener: listener broke"));
    e.Invoke();
    EXPECT_THAT(Take(), ElementsAre("first", "last", "added during invoke"));
}

class Subscriber : public Component {
public:
    int calls = 0;
    void OnClick() { ++calls; }
};

TEST_F(EngineTest, ListenerOfADestroyedComponentIsNoLongerCalled) {
    engine_.StartScene();
    Event<> e;
    auto& kept = Make("Kept").AddComponent<Subscriber>();
    auto& gone = Make("Gone").AddComponent<Subscriber>();
    e.AddListener(&gone, &Subscriber::OnClick).Detach();
    e.AddListener(&kept, &Subscriber::OnClick).Detach();
    scene().Destroy(gone.Object());
    engine_.Frame();  // frees it
    e.Invoke();       // under the sanitizers: no call into freed memory
    // Only kept is read here, because gone refers to a component freed by the frame above.
    EXPECT_EQ(kept.calls, 1);
}

// ---- widgets -----------------------------------------------------------------------------------

using Widgets = EngineTest;

TEST_F(Widgets, ButtonClicksOnlyWhileInteractable) {
    engine_.StartScene();
    auto& button = Make("Button").AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; }).Detach();
    button.OnPress();
    EXPECT_TRUE(button.IsPressedVisual());
    // A press is now ignored, so the count stays at the one click made before.
    button.interactable = false;
    button.OnPress();
    EXPECT_EQ(clicks, 1);
    // The pressed look outlasts OnPress and wears off as frames run, even though the button has
    // been disabled meanwhile.
    engine_.RunFrames(2);
    EXPECT_FALSE(button.IsPressedVisual());
}

TEST_F(Widgets, ToggleFlipsOnPressShowsItsCheckmarkAndNotifiesOnlyOnChange) {
    engine_.StartScene();
    auto& object = Make("Toggle");
    auto& toggle = object.AddComponent<Toggle>();
    auto& mark = Make("Check", &object).AddComponent<Image>();
    toggle.checkmark = &mark;
    Listener l{&trace_, "t"};
    toggle.onValueChanged.AddListener(&l, &Listener::Value).Detach();

    toggle.OnPress();
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(mark.Enabled());
    toggle.SetIsOn(true);  // no change, no event
    toggle.OnPress();
    EXPECT_FALSE(mark.Enabled());
    // Changes the state and the checkmark but leaves no entry in the trace checked at the end.
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(mark.Enabled());
    toggle.interactable = false;
    toggle.OnPress();
    EXPECT_TRUE(toggle.IsOn());
    // Five calls, two events: the repeated value, the silent setter and the press while disabled
    // add nothing.
    EXPECT_THAT(Take(), ElementsAre("t on", "t off"));
}

TEST_F(Widgets, ScrollViewMapsNormalisedPositionToTheContentAndClamps) {
    auto& view = Make("Scroll");
    view.AddComponent<LayoutRect>().sizeDelta = {100, 100};
    auto& scroll = view.AddComponent<ScrollView>();
    auto& content = Make("Content", &view).AddComponent<LayoutRect>();
    // Anchored and pivoted at the top centre, the content shows its top at y = 0, and a growing y
    // moves it up. It is 300 high in a view of 100, so y ranges from 0 to 200 and the normalised
    // position is 1 - y / 200.
    content.anchorMin = content.anchorMax = content.pivot = {0.5f, 1};
    content.sizeDelta = {100, 300};
    scroll.content = &content;
    std::vector<Vec2> changes;
    scroll.onValueChanged.AddListener([&](Vec2 p) { changes.push_back(p); }).Detach();

    EXPECT_THAT(scroll.NormalizedPosition(), NearPoint(0, 1));  // the top
    scroll.SetNormalizedPosition({0, 0});
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 200);  // moved up by the whole range
    scroll.SetNormalizedPosition({0.7f, 0.25f});       // horizontal is off: x stays
    EXPECT_THAT(scroll.NormalizedPosition(), NearPoint(0, 0.25f));
    EXPECT_FLOAT_EQ(content.anchoredPosition.x, 0);
    // The position 0.25 stands for y = 150. Moving by -100 gives y = 50, which reads as 1 - 50 /
    // 200 = 0.75.
    scroll.ScrollBy({0, -100});  // content down: towards the top
    EXPECT_THAT(scroll.NormalizedPosition(), NearPoint(0, 0.75f));
    scroll.SetNormalizedPosition({0, 7});
    EXPECT_THAT(scroll.NormalizedPosition(), NearPoint(0, 1));
    scroll.SetNormalizedPosition({0, 1});  // unchanged: no event
    // Listeners receive the position actually reached, not the one asked for: x is 0 instead of
    // 0.7, and the request for 7 arrives as 1.
    EXPECT_THAT(changes, ElementsAre(NearPoint(0, 0), NearPoint(0, 0.25f), NearPoint(0, 0.75f),
                                     NearPoint(0, 1)));

    // With 60 in a view of 100 there is no range left to divide by, so the position has to be a
    // fixed value.
    content.sizeDelta = {100, 60};  // fits the view: reads as the start and does not move
    scroll.SetNormalizedPosition({0, 0});
    EXPECT_THAT(scroll.NormalizedPosition(), NearPoint(0, 1));
}

TEST_F(Widgets, CanvasGroupAlphaMultipliesDownTheTree) {
    auto& outer = Make("Outer");
    outer.AddComponent<CanvasGroup>().alpha = 0.5f;
    auto& inner = Make("Inner", &outer);
    auto& group = inner.AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    EXPECT_FLOAT_EQ(EffectiveAlpha(inner), 0.25f);
    // A disabled group drops out of the product instead of hiding its subtree, which leaves the
    // outer 0.5 alone.
    group.SetEnabled(false);
    EXPECT_FLOAT_EQ(EffectiveAlpha(inner), 0.5f);
}

TEST_F(Widgets, OneShotsOverlapEachRecordedAsASound) {
    engine_.StartScene();
    std::vector<std::string> sounds;
    engine_.AddObserver([&](const Observation& o) {
        // The observer is told of other kinds of observation too, so only sounds are kept.
        if (o.kind == "sound") sounds.push_back(o.detail);
    });
    auto& source = Make("Audio").AddComponent<AudioSource>();
    source.PlayOneShot({"sounds/click.wav"});
    // The same clip again with no frame in between: it must be recorded a second time, neither
    // merged with the first nor dropped.
    source.PlayOneShot({"sounds/click.wav"});
    source.PlayOneShot({"sounds/done.wav"});
    EXPECT_THAT(sounds, ElementsAre("sounds/click.wav", "sounds/click.wav", "sounds/done.wav"));
    EXPECT_THAT(capture_.Lines(), IsEmpty());
}

}  // namespace
}  // namespace engine::testing
