/*
 * Checks the easing curves as pure functions from a time t to a progress value. One test walks a
 * list of curves and pins both ends and the handling of input outside 0 to 1, and a second
 * compares single points inside the range with known results. The last test fixes the ease that
 * tweens get when they name none.
 */
#include "platform/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tween::Ease;

// Kept by hand: a curve added to the enum is covered by the boundary test once it is listed here
// too.
constexpr Ease kAll[] = {
    Ease::Linear,      Ease::InSine,     Ease::OutSine,      Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad,     Ease::InOutQuad,  Ease::InCubic,      Ease::OutCubic,  Ease::InOutCubic,
    Ease::InQuart,     Ease::OutQuart,   Ease::InOutQuart,   Ease::InQuint,   Ease::OutQuint,
    Ease::InOutQuint,  Ease::InExpo,     Ease::OutExpo,      Ease::InOutExpo, Ease::InCirc,
    Ease::OutCirc,     Ease::InOutCirc,  Ease::InBack,       Ease::OutBack,   Ease::InOutBack,
    Ease::InElastic,   Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsOutsideTheRange) {
    for (Ease e : kAll) {
        SCOPED_TRACE(std::string(tween::EaseName(e)));
        EXPECT_EQ(tween::Evaluate(e, 0), 0.0f);
        EXPECT_EQ(tween::Evaluate(e, 1), 1.0f);
        EXPECT_EQ(tween::Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(tween::Evaluate(e, 2), 1.0f);
        // NaN compares false with any number, so a clamp made of plain less-than and greater-than
        // tests would let it through. It has to count as the start.
        EXPECT_EQ(tween::Evaluate(e, std::nanf("")), 0.0f);
        // Close to the ends the curve is close to its end values (no jump at the boundary).
        EXPECT_NEAR(tween::Evaluate(e, 1e-6f), 0.0f, 0.01f);
        EXPECT_NEAR(tween::Evaluate(e, 1 - 1e-6f), 1.0f, 0.01f);
    }
}

struct Point {
    Ease ease;
    float t;
    float expected;
};

TEST(Ease, CurvesPassThroughTheirKnownPoints) {
    // The back and elastic rows leave the range 0 to 1, such as -0.0876975 for InBack at 0.5, so a
    // clamp may apply to the time but not to the result.
    const Point points[] = {
        {Ease::Linear, 0.5f, 0.5f},          {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},       {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.5f, 0.5f},      {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 0.96875f},    {Ease::InSine, 0.5f, 0.2928932f},
        {Ease::OutSine, 0.5f, 0.7071068f},   {Ease::InOutSine, 0.25f, 0.1464466f},
        {Ease::InExpo, 0.5f, 0.03125f},      {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.5f, 0.5f},       {Ease::InCirc, 0.5f, 0.1339746f},
        {Ease::OutCirc, 0.5f, 0.8660254f},   {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f},  {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::string(tween::EaseName(p.ease)) + " at " + std::to_string(p.t));
        // The tolerance absorbs float rounding in the sine, root and power curves.
        EXPECT_NEAR(tween::Evaluate(p.ease, p.t), p.expected, 1e-5f);
    }
}

TEST(Ease, PackageDefaultIsOutQuad) { EXPECT_EQ(tween::kDefaultEase, Ease::OutQuad); }

}  // namespace
