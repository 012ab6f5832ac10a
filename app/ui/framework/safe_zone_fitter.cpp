/*
 * Converts the screen's safe area into fractions of the screen size and writes them as the
 * rectangle's anchors; without a layout rectangle or a screen size it logs a warning and changes
 * nothing.
 */
#include "app/ui/framework/safe_zone_fitter.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/widgets.h"

void SafeZoneFitter::OnCreate() {
    engine::LayoutRect* rect = Rect();
    if (!rect) {
        engine::LogWarning("SafeZoneFitter on an object without a layout rectangle -> " +
                           Object().Name());
        return;
    }
    const engine::ScreenInfo& screen = GetEngine().Screen();
    if (screen.width <= 0 || screen.height <= 0) {
        engine::LogWarning("SafeZoneFitter: the screen has no size; anchors left as they are");
        return;
    }
    const float w = static_cast<float>(screen.width);
    const float h = static_cast<float>(screen.height);
    const engine::Rect& safe = screen.safeArea;
    // On a 2000 wide screen, x 100 and width 1800 give 0.05 and 0.95.
    rect->anchorMin = {safe.x / w, safe.y / h};
    rect->anchorMax = {(safe.x + safe.width) / w, (safe.y + safe.height) / h};
}
