/*
 * Turns layout rectangles into world boxes and compares those. The pointer overloads answer false
 * for null, convert with WorldRect and hand over to the box overloads; OverlapsFully is five calls
 * of Overlaps.
 */
#include "app/ads/ui_overlaps.h"

#include <array>

namespace Maroway::UI::Utils {

engine::Rect UIOverlaps::WorldRect(const engine::LayoutRect& rect) {
    const auto corners = rect.WorldCorners();  // lower-left, upper-left, upper-right, lower-right
    const engine::Vec2 first = corners[0];
    const engine::Vec2 third = corners[2];
    return {first.x, first.y, third.x - first.x, third.y - first.y};
}

bool UIOverlaps::Overlaps(const engine::Rect& a, const engine::Rect& b) {
    return a.x + a.width > b.x && b.x + b.width > a.x && a.y + a.height > b.y &&
           b.y + b.height > a.y;
}

bool UIOverlaps::OverlapsFully(const engine::Rect& a, const engine::Rect& b) {
    // The rectangle and its four edges must all overlap b strictly.
    const std::array<engine::Rect, 5> probes{{
        a,
        {a.x, a.y, a.width, 0},
        {a.x, a.y, 0, a.height},
        {a.x, a.y + a.height, a.width, 0},
        {a.x + a.width, a.y, 0, a.height},
    }};
    // An edge has no width or height, so it passes only strictly inside b. With b {0,0,10,10} and
    // a {0,2,3,3}, a itself overlaps, but its left edge fails on 0 > 0.
    for (const auto& probe : probes)
        if (!Overlaps(b, probe)) return false;
    return true;
}

bool UIOverlaps::Overlaps(const engine::LayoutRect* rect1, const engine::LayoutRect* rect2) {
    if (!rect1 || !rect2) return false;
    return Overlaps(WorldRect(*rect1), WorldRect(*rect2));
}

bool UIOverlaps::OverlapsFully(const engine::LayoutRect* rect1, const engine::LayoutRect* rect2) {
    if (!rect1 || !rect2) return false;
    return OverlapsFully(WorldRect(*rect1), WorldRect(*rect2));
}

}  // namespace Maroway::UI::Utils
