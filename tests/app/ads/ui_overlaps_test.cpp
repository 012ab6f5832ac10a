// The rectangle tests: strict on every side, world rectangles from two corners.
#include <gtest/gtest.h>

#include "app/ads/ui_overlaps.h"
#include "engine/engine.h"

namespace {

using Maroway::UI::Utils::UIOverlaps;

TEST(UIOverlapsTest, OverlapIsStrictOnEverySide) {
    const engine::Rect a{0, 0, 10, 10};
    struct Case {
        engine::Rect b;
        bool overlaps;
    };
    const Case cases[] = {
        {{10, 0, 5, 5}, false},                          // touches the right edge
        {{0, 10, 5, 5}, false},                          // touches the top edge
        {{-5, -5, 5, 5}, false},                         // touches a corner
        {{9, 0, 5, 5}, true},                            // one unit in
        {{0, 9, 5, 5}, true},     {{2, 2, 1, 1}, true},  // inside
        {{-5, -5, 20, 20}, true},                        // around
        {{20, 20, 5, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.b.x << "," << c.b.y << " " << c.b.width << "x" << c.b.height);
        EXPECT_EQ(UIOverlaps::Overlaps(a, c.b), c.overlaps);
        EXPECT_EQ(UIOverlaps::Overlaps(c.b, a), c.overlaps);
    }
}

TEST(UIOverlapsTest, OverlapsFullyMeansStrictlyInside) {
    const engine::Rect outer{0, 0, 10, 10};
    EXPECT_TRUE(UIOverlaps::OverlapsFully(engine::Rect{1, 1, 8, 8}, outer));
    EXPECT_FALSE(UIOverlaps::OverlapsFully(outer, outer));  // edges are not strictly inside
    EXPECT_FALSE(UIOverlaps::OverlapsFully(engine::Rect{0, 1, 8, 8}, outer));
    EXPECT_FALSE(UIOverlaps::OverlapsFully(engine::Rect{1, 1, 9, 8}, outer));
    EXPECT_FALSE(UIOverlaps::OverlapsFully(outer, engine::Rect{1, 1, 8, 8}));
}

TEST(UIOverlapsTest, LayoutRectanglesAreTestedInWorldSpace) {
    engine::Engine engine{engine::EngineOptions{}};
    auto& parentObject = engine.GetScene().CreateObject("parent");
    auto& parent = parentObject.AddComponent<engine::LayoutRect>();
    parent.anchoredPosition = {500, 500};
    parent.scale = {2, 2, 1};
    auto& childObject = engine.GetScene().CreateObject("child", &parentObject);
    auto& child = childObject.AddComponent<engine::LayoutRect>();
    child.sizeDelta = {10, 10};  // 20x20 in the world, centred on the parent
    auto& otherObject = engine.GetScene().CreateObject("other");
    auto& other = otherObject.AddComponent<engine::LayoutRect>();
    other.sizeDelta = {10, 10};

    const engine::Rect world = UIOverlaps::WorldRect(child);
    other.anchoredPosition = {world.x + world.width + 5,
                              world.y + 5};  // its left edge on child's right
    EXPECT_FALSE(UIOverlaps::Overlaps(&child, &other));
    other.anchoredPosition.x -= 1;
    EXPECT_TRUE(UIOverlaps::Overlaps(&child, &other));
    EXPECT_FALSE(UIOverlaps::Overlaps(&child, nullptr));
    EXPECT_FALSE(UIOverlaps::OverlapsFully(&child, &child));

    // A rotated rectangle is the box spanned by its first and third corners, not its bounds: turned
    // half a circle, the box starts at its right edge, so the one unit over child's edge is lost.
    other.rotation = 180;
    EXPECT_LT(UIOverlaps::WorldRect(other).width, 0);
    EXPECT_FALSE(UIOverlaps::Overlaps(&child, &other));
}

}  // namespace
