// Presses through the raycast, the back key, scrolling, and the screen's device profiles.
#include "engine/widgets.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for the press tests. Each button made by Widget appends its name to trace_ when clicked,
// so the trace shows which buttons received a press and in what order.
class InputTest : public EngineTest {
protected:
    InputTest() { engine_.StartScene(); }

    // A widget centred at (x, y): an image with a button that records its clicks.
    SceneObject& Widget(const std::string& name, float x, float y, Vec2 size = {100, 100},
                        SceneObject* parent = nullptr) {
        // A root widget is placed through anchoredPosition, a child through its local position, so
        // for a child (0, 0) is a point of its parent and not of the screen.
        auto& o = Make(name, parent);
        auto& rect = o.AddComponent<LayoutRect>();
        rect.sizeDelta = size;
        if (parent)
            rect.SetLocalPosition({x, y, 0});
        else
            rect.anchoredPosition = {x, y};
        o.AddComponent<Image>();
        // The listener captures name by value because it runs in a later frame, when the parameter
        // may be gone.
        o.AddComponent<Button>()
            .onClick.AddListener([this, name] { trace_.push_back(name); })
            .Detach();
        return o;
    }
    // Presses at the point in the next frame; returns what received it.
    Trace Press(Vec2 at) {
        // The press is only handled inside Frame, so the trace is taken after it. Take also
        // empties the trace, so each call returns the clicks of its own frame.
        engine_.GetInput().QueuePress(at);
        engine_.Frame();
        return Take();
    }
    // Asks the raycast directly, without a queued press or a frame. It names the object under the
    // point even when that object has no button to click.
    std::string Hit(Vec2 at) {
        SceneObject* o = Input::Raycast(scene(), at);
        return o ? o->Name() : "nothing";
    }
};

TEST_F(InputTest, PressGoesToTheTopmostWidgetUnderThePointInTheNextFrame) {
    // At the default size of 100, Below covers x from 50 to 150 and Above from 100 to 200. So x =
    // 130 lies in both, x = 70 only in Below, and (500, 500) in neither.
    Widget("Below", 100, 100);
    Widget("Above", 150, 100);  // later in scene order: drawn on top
    engine_.GetInput().QueuePress({130, 100});
    EXPECT_THAT(Take(), IsEmpty());  // nothing inside the call
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("Above"));
    EXPECT_EQ(engine_.GetInput().LastPressTargetPath(), "Above");
    EXPECT_THAT(Press({70, 100}), ElementsAre("Below"));
    EXPECT_THAT(Press({500, 500}), IsEmpty());
    // A press that hits nothing clears the path left by the press before it.
    EXPECT_EQ(engine_.GetInput().LastPressTargetPath(), "");
}

TEST_F(InputTest, WidgetsThatTakeNoPressesAreSeenThrough) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& above)> arrange;
        const char* hit;
    };
    const std::vector<Case> cases = {
        {"visible and receiving", [](SceneObject&) {}, "Above"},
        {"inactive", [](SceneObject& o) { o.SetActive(false); }, "Below"},
        {"image not a raycast target",
         [](SceneObject& o) { o.GetComponent<Image>()->raycastTarget = false; }, "Below"},
        {"image disabled", [](SceneObject& o) { o.GetComponent<Image>()->SetEnabled(false); },
         "Below"},
        {"group not blocking",
         [](SceneObject& o) { o.AddComponent<CanvasGroup>().blocksRaycasts = false; }, "Below"},
        {"group not blocking, but disabled",
         [](SceneObject& o) {
             auto& g = o.AddComponent<CanvasGroup>();
             g.blocksRaycasts = false;
             // A disabled group counts as no group at all, so its blocksRaycasts = false has no
             // effect and Above is hit again.
             g.SetEnabled(false);
         },
         "Above"},
        {"rotated away from the point",
         [](SceneObject& o) { o.GetComponent<LayoutRect>()->rotation = 90; }, "Below"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& below = Widget("Below", 100, 100, {200, 200});
        // The bar covers x 0 to 200 and y 90 to 110, so it contains (30, 100). Turned by 90
        // degrees it covers x 90 to 110 instead, and the point falls through to Below.
        auto& above = Widget("Above", 100, 100, {200, 20});  // a bar across the middle
        c.arrange(above);
        EXPECT_EQ(Hit({30, 100}), c.hit);
        EXPECT_THAT(Press({30, 100}), ElementsAre(c.hit));
        // Both widgets go before the next case builds its own pair at the same place, or leftovers
        // would answer the raycast.
        scene().Destroy(below);
        scene().Destroy(above);
    }
}

TEST_F(InputTest, NonInteractableGroupCoversWhatIsBelowButTakesNoPress) {
    Widget("Button", 100, 100);
    auto& popup = Widget("Popup", 100, 100, {300, 300});
    // Unlike blocksRaycasts = false, this leaves the popup in the raycast: it is still the target,
    // but its own button is not clicked and the press is not handed on to Button.
    popup.AddComponent<CanvasGroup>().interactable = false;
    EXPECT_THAT(Press({100, 100}), IsEmpty());
    EXPECT_EQ(engine_.GetInput().LastPressTargetPath(), "Popup");
}

TEST_F(InputTest, PressOnAChildWithoutAReceiverReachesTheNearestReceiverAbove) {
    auto& button = Widget("Button", 100, 100);
    auto& label = Make("Label", &button);
    label.AddComponent<LayoutRect>().sizeDelta = {40, 40};
    label.AddComponent<Image>();  // takes presses, has no receiver
    EXPECT_EQ(Hit({100, 100}), "Label");
    EXPECT_THAT(Press({100, 100}), ElementsAre("Button"));
    // The path names the object that was hit, not the parent whose button ran.
    EXPECT_EQ(engine_.GetInput().LastPressTargetPath(), "Button/Label");

    // A popup's blank backdrop blocks the button under it.
    auto& backdrop = Make("Backdrop");
    // The backdrop has no button and no parent, so the search upwards from it finds no receiver.
    // The press ends there and is not offered to the widgets underneath.
    backdrop.AddComponent<LayoutRect>().sizeDelta = {2000, 2000};
    backdrop.AddComponent<Image>();
    EXPECT_THAT(Press({100, 100}), IsEmpty());
}

TEST_F(InputTest, HigherCanvasSortOrderIsOnTopWhateverTheSceneOrder) {
    auto canvas = [&](const std::string& name, int sortOrder) -> SceneObject& {
        auto& o = Make(name);
        o.AddComponent<LayoutRect>();
        o.AddComponent<Canvas>().sortOrder = sortOrder;
        return o;
    };
    // Popups is created first, so by scene order alone Screens would be on top. Only the sort
    // order of 10 against 0 can make OnPopups win.
    auto& popups = canvas("Popups", 10);
    auto& screens = canvas("Screens", 0);
    Widget("OnPopups", 0, 0, {100, 100}, &popups);
    Widget("OnScreens", 0, 0, {100, 100}, &screens);
    const Vec2 centre{540, 960};
    EXPECT_THAT(Press(centre), ElementsAre("OnPopups"));
    // Now -1 is below the 0 of Screens. The very next press follows the new value, so the order is
    // not fixed when the canvas is created.
    popups.GetComponent<Canvas>()->sortOrder = -1;
    EXPECT_THAT(Press(centre), ElementsAre("OnScreens"));
}

TEST_F(InputTest, BoxColliderTakesPressesOnItsRectangleWhileEnabled) {
    auto& o = Make("Zone");
    o.AddComponent<LayoutRect>().anchoredPosition = {300, 300};
    // There is no Image here, so the collider alone makes the object a target. The press lands 20
    // units off the centre on both axes.
    auto& box = o.AddComponent<BoxCollider>();
    o.AddComponent<Button>().onClick.AddListener([&] { trace_.push_back("zone"); }).Detach();
    EXPECT_THAT(Press({320, 280}), ElementsAre("zone"));
    box.SetEnabled(false);
    EXPECT_THAT(Press({320, 280}), IsEmpty());
}

TEST_F(InputTest, PressQueuedByAHandlerWaitsForTheNextFrame) {
    auto& w = Widget("W", 100, 100);
    bool again = true;
    w.GetComponent<Button>()
        ->onClick
        .AddListener([&] {
            // std::exchange returns the old flag and clears it, so only the first click queues
            // another press. Otherwise each click would queue the next one without end.
            if (std::exchange(again, false)) engine_.GetInput().QueuePress({100, 100});
        })
        .Detach();
    // Exactly one W: the press queued by the handler was not taken up in the same frame.
    EXPECT_THAT(Press({100, 100}), ElementsAre("W"));
    EXPECT_THAT(Press({500, 500}), ElementsAre("W"));  // the queued one; this frame's misses
}

TEST_F(InputTest, BackKeyIsDownForExactlyTheNextFrame) {
    std::vector<bool> seen;
    // One entry is added per frame, so the list shows in which frames the key was down: one frame
    // before the key is queued and two after it.
    Record(Make("Reader"), "r").onUpdate = [&] {
        seen.push_back(engine_.GetInput().BackKeyDown());
    };
    engine_.Frame();
    engine_.GetInput().QueueBackKey();
    EXPECT_FALSE(engine_.GetInput().BackKeyDown());
    engine_.RunFrames(2);
    EXPECT_THAT(seen, ElementsAre(false, true, false));
}

TEST_F(InputTest, ScrollOverAViewMovesItsContent) {
    auto& view = Make("Scroll");
    auto& rect = view.AddComponent<LayoutRect>();
    rect.anchoredPosition = {200, 200};
    view.AddComponent<Image>();
    auto& scroll = view.AddComponent<ScrollView>();
    auto& content = Make("Content", &view).AddComponent<LayoutRect>();
    // Anchors and pivot share one point, the middle of the top edge, so the content starts at an
    // anchored position of zero and y shows just the scrolled distance.
    content.anchorMin = content.anchorMax = content.pivot = {0.5f, 1};
    content.sizeDelta = {100, 500};
    scroll.content = &content;
    engine_.GetInput().QueueScroll({200, 200}, {0, 100});
    // If this scroll reached the view as well, the content would end at 200 and not at 100.
    engine_.GetInput().QueueScroll({900, 900}, {0, 100});  // over nothing
    engine_.Frame();
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, 100);
}

TEST(Screen, DeviceProfilesGiveSizeDensityAndSafeArea) {
    struct Case {
        const char* name;
        ScreenInfo screen;
    };
    for (const Case& c : {Case{"phone", {1080, 1920, 420, {0, 0, 1080, 1920}}},
                          Case{"tablet", {1600, 2560, 320, {0, 0, 1600, 2560}}},
                          Case{"notch", {1080, 2340, 420, {0, 60, 1080, 2170}}}}) {
        SCOPED_TRACE(c.name);
        ScreenInfo got;
        // An assertion that stops the test, since got holds no profile to compare when the name is
        // not known.
        ASSERT_TRUE(DeviceProfile(c.name, got));
        EXPECT_EQ(got.width, c.screen.width);
        EXPECT_EQ(got.height, c.screen.height);
        EXPECT_FLOAT_EQ(got.dpi, c.screen.dpi);
        EXPECT_EQ(got.safeArea, c.screen.safeArea);
    }
    // Filled with values no profile has, so a failed lookup that still wrote a width would show.
    ScreenInfo untouched{1, 2, 3, {}};
    EXPECT_FALSE(DeviceProfile("watch", untouched));
    EXPECT_EQ(untouched.width, 1);
}

}  // namespace
}  // namespace engine::testing
