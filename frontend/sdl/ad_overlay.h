// The stand-in networks' test ads as a person sees them in the window: a banner strip at the
// bottom of the safe area, a full-screen interstitial with a close button, a rewarded ad that
// counts down to its reward. Read from the networks' state every frame; the user's taps end the
// ad through the same calls the script's `ad close|watch|skip` use.
#pragma once

#include <optional>
#include <string>

#include "engine/screen.h"
#include "frontend/sdl/painter.h"

namespace frontend {

class AdOverlay {
public:
    // Seconds a rewarded ad plays before its reward is earned.
    static constexpr double kRewardSeconds = 5;

    // Follows the showing ad; now is the engine's time.
    void Update(double now);
    void Draw(Painter& painter, const engine::ScreenInfo& screen, double now);
    // A press at a screen point: true when an ad took it (the app does not see it).
    bool Press(engine::Vec2 point, const engine::ScreenInfo& screen, double now);
    // The back key: true when a full-screen ad took it (closes it as its close button would).
    bool Back(double now);
    bool FullScreenShowing() const { return showing_.has_value(); }

    // Where the parts are, in screen pixels (tests press them).
    static engine::Rect BannerRect(const engine::ScreenInfo& screen);
    static engine::Rect CloseButtonRect(const engine::ScreenInfo& screen);

private:
    void Close(double now);
    struct Showing {
        std::string network, kind, unit;
        double since = 0;
    };
    std::optional<Showing> showing_;
};

}  // namespace frontend
