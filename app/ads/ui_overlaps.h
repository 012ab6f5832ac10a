// Rectangle tests on layout rectangles, in world space. A world rectangle is the box spanned by the
// lower-left and upper-right world corners (depth ignored; a rotated rectangle becomes that box).
#pragma once

#include "engine/math.h"
#include "engine/widgets.h"

namespace Maroway::UI::Utils {

class UIOverlaps {
public:
    // Strict on every side: rectangles that only touch do not overlap. A missing rectangle overlaps
    // nothing.
    static bool Overlaps(const engine::LayoutRect* rect1, const engine::LayoutRect* rect2);
    // The first world rectangle lies strictly inside the second.
    static bool OverlapsFully(const engine::LayoutRect* rect1, const engine::LayoutRect* rect2);

    // The same tests on world rectangles.
    static bool Overlaps(const engine::Rect& a, const engine::Rect& b);
    static bool OverlapsFully(const engine::Rect& a, const engine::Rect& b);
    static engine::Rect WorldRect(const engine::LayoutRect& rect);
};

}  // namespace Maroway::UI::Utils
