/*
 * Follows the ad that the ad simulation reports as showing, paints it over the app through a
 * Painter, and turns presses and the back key into the calls that end it. Update copies the
 * full-screen ad into showing_, and Draw, Press, Back and Close work from that copy, so Update has
 * to run before them for a new ad to count. The time at which Update first saw the ad is the start
 * of the reward countdown, so the methods must be given the same clock. The banner has no copy
 * here: its state is asked from the simulation at each draw and press.
 */
#include "frontend/sdl/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/adsdk/simulation.h"

namespace frontend {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using Align = engine::TextLabel::Align;

namespace {

constexpr Color kPaper{0.97f, 0.97f, 0.98f, 1};
constexpr Color kInk{0.13f, 0.14f, 0.16f, 1};
constexpr Color kInkMuted{0.40f, 0.42f, 0.46f, 1};
constexpr Color kBadge{0.99f, 0.80f, 0.20f, 1};
constexpr Color kAction{0.16f, 0.45f, 0.91f, 1};
constexpr Color kHairline{0.80f, 0.81f, 0.84f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Reference pixels (1080 wide) to this screen's pixels.
float Unit(const engine::ScreenInfo& s) { return static_cast<float>(s.width) / 1080.0f; }

// Screen y grows upwards, so the rectangle starts 56 units below the given upper corner.
void Badge(Painter& p, Vec2 topLeft, float u) {
    const Rect r{topLeft.x, topLeft.y - 56 * u, 170 * u, 56 * u};
    p.FillScreen(r, kBadge, 10 * u);
    p.TextScreen("Test Ad", r, {30 * u, kInk, Align::Center, true, false});
}

}  // namespace

Rect AdOverlay::BannerRect(const engine::ScreenInfo& s) {
    // The network's standard banner is 50 density-independent pixels high, across the width.
    const float height = std::round(50.0f * std::max(s.dpi, 120.0f) / 160.0f);
    // At 320 dpi the strip is 100 pixels high. A dpi under 120, zero included, counts as 120 and
    // gives 37.5, rounded to 38.
    return {0, s.safeArea.y, static_cast<float>(s.width), height};
}

// The top margin is measured from the safe area, the right one from the screen edge. On a
// 1080-wide screen the button is 110 pixels square with its left side at 1080 - 110 - 36 = 934.
// Draw and Press both take the rectangle from here, so what is seen is what reacts.
Rect AdOverlay::CloseButtonRect(const engine::ScreenInfo& s) {
    const float u = Unit(s), size = 110 * u;
    const float top = s.safeArea.y + s.safeArea.height;
    return {static_cast<float>(s.width) - size - 36 * u, top - size - 36 * u, size, size};
}

void AdOverlay::Update(double now) {
    auto ad = adsdk::CurrentShowingAd();
    if (!ad) {
        showing_.reset();
        return;
    }
    const std::string network = adsdk::ToString(ad->network);
    // The same ad keeps its start time; resetting it each frame would hold the countdown at five
    // seconds.
    if (showing_ && showing_->network == network && showing_->kind == ad->kind &&
        showing_->unit == ad->unit)
        return;
    showing_ = Showing{network, ad->kind, ad->unit, now};
}

// Layers are painted back to front, and sizes are in units of a 1080-wide screen.
void AdOverlay::Draw(Painter& p, const engine::ScreenInfo& s, double now) {
    const float u = Unit(s);
    const float W = static_cast<float>(s.width), H = static_cast<float>(s.height);
    if (adsdk::IsBannerShown() && !showing_) {
        const Rect b = BannerRect(s);
        p.FillScreen(b, kWhite);
        p.FillScreen({b.x, b.y + b.height - 2 * u, b.width, 2 * u}, kHairline);
        // The space that centres the 56-unit badge and button within the strip's height.
        const float pad = (b.height - 56 * u) / 2;
        Badge(p, {b.x + 24 * u, b.y + b.height - pad}, u);
        p.TextScreen("This is a test banner", {b.x + 220 * u, b.y, b.width - 500 * u, b.height},
                     {34 * u, kInk, Align::Left, false, false});
        const Rect cta{b.x + b.width - 24 * u - 220 * u, b.y + pad, 220 * u, 56 * u};
        p.FillScreen(cta, kAction, 28 * u);
        p.TextScreen("Open", cta, {30 * u, kWhite, Align::Center, true, false});
    }
    if (!showing_) return;

    const bool rewarded = showing_->kind == "rewarded";
    // After 1.2 seconds 3.8 are left, shown as 4 by rounding up. At exactly five seconds left is 0
    // and the text says earned, the same instant from which Close grants the reward.
    const double left = kRewardSeconds - (now - showing_->since);
    p.FillScreen({0, 0, W, H}, kPaper);
    const float top = s.safeArea.y + s.safeArea.height;
    Badge(p, {48 * u, top - 63 * u}, u);
    if (rewarded) {
        const Rect pill{240 * u, top - 119 * u, 420 * u, 56 * u};
        p.FillScreen(pill, left > 0 ? Color{0.88f, 0.89f, 0.92f, 1} : Color{0.80f, 0.93f, 0.82f, 1},
                     28 * u);
        const std::string text =
            left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                     : "Reward earned";
        p.TextScreen(text, pill, {30 * u, kInk, Align::Center, true, false});
    }
    const Rect close = CloseButtonRect(s);
    p.FillScreen(close, Color{0.20f, 0.21f, 0.24f, 0.85f}, close.width / 2);
    p.TextScreen("\xC3\x97", close, {72 * u, kWhite, Align::Center, false, false});  // U+00D7

    // The lower edge sits at half the screen height and the shape is 16:9, like the 640 by 360
    // picture the painter generates for this name. The texts below are placed from picture.y
    // downwards.
    const Rect picture{90 * u, H * 0.5f, W - 180 * u, (W - 180 * u) * 9 / 16};
    p.Picture(
        p.Texture("test-ad/image"), picture, [](Vec2 v) { return v; }, kWhite);
    const std::string headline = rewarded ? "Test rewarded ad" : "Test interstitial ad";
    p.TextScreen(headline, {90 * u, picture.y - 150 * u, W - 180 * u, 110 * u},
                 {60 * u, kInk, Align::Center, true});
    const std::string who = std::string(showing_->network == "primary" ? "Primary" : "Secondary") +
                            " network \xC2\xB7 " + showing_->unit;
    p.TextScreen(who, {90 * u, picture.y - 250 * u, W - 180 * u, 90 * u},
                 {34 * u, kInkMuted, Align::Center});
    if (rewarded && left > 0)
        p.TextScreen("Closing now gives up the reward",
                     {90 * u, picture.y - 340 * u, W - 180 * u, 80 * u},
                     {32 * u, kInkMuted, Align::Center});
    const Rect cta{90 * u, s.safeArea.y + 120 * u, W - 180 * u, 140 * u};
    p.FillScreen(cta, kAction, 70 * u);
    p.TextScreen("Learn more", cta, {46 * u, kWhite, Align::Center, true, false});
}

void AdOverlay::Close(double now) {
    if (!showing_) return;
    const bool rewarded = showing_->kind == "rewarded";
    if (!rewarded)
        adsdk::CloseShowingAd();
    else if (now - showing_->since >= kRewardSeconds)
        adsdk::WatchRewarded();
    else
        adsdk::SkipRewarded();
    // Cleared at once, without waiting for Update, so a second press in the same frame cannot end
    // the ad twice.
    showing_.reset();
}

bool AdOverlay::Press(Vec2 point, const engine::ScreenInfo& s, double now) {
    if (showing_) {
        if (CloseButtonRect(s).Contains(point)) Close(now);
        return true;  // a full-screen ad covers the app
    }
    // A press on the banner is taken from the app but has no further effect.
    return adsdk::IsBannerShown() && BannerRect(s).Contains(point);
}

bool AdOverlay::Back(double now) {
    if (!showing_) return false;
    Close(now);
    return true;
}

}  // namespace frontend
