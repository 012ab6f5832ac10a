/*
 * Turns normalised time into eased progress with a formula per curve, and gives each curve a
 * printable name. Evaluate settles the endpoints, then switches over the curves; its "in" shapes
 * are small lambdas, and most "out" and "in-out" forms are built from them by Out and InOut, while
 * a few are written directly. No state is kept, so a result depends only on the arguments. A new
 * curve needs a case in both switches, or it gets linear progress and the name "?".
 */
#include "platform/tween/ease.h"

#include <cmath>
#include <numbers>

namespace tween {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Four parabolas, each shifted so that t = 0 is the centre of its arc and raised so that the arcs
// meet at 1. This works because n is d squared: the first arc ends at t = 1 / d with n / (d * d) =
// 1, and the second starts there with 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In/out pairs built from the "in" curve: out(t) = 1 - in(1 - t), in-out halves of both.
template <class F> float Out(F in, float t) { return 1 - in(1 - t); }
// Joins smoothly only if in(1) is 1, since both halves then give 0.5 at t = 0.5. With quad, t =
// 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
template <class F> float InOut(F in, float t) {
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

// Needs n of at least 1: r starts at t, so n = 4 takes three multiplications and n = 0 would
// return t, not 1.
float Pow(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // Exact endpoints for every curve, whatever rounding the formulas do.
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    const auto sine = [](float x) { return 1 - std::cos(x * kPi / 2); };
    const auto quad = [](float x) { return x * x; };
    const auto cubic = [](float x) { return x * x * x; };
    const auto quart = [](float x) { return Pow(x, 4); };
    const auto quint = [](float x) { return Pow(x, 5); };
    // At x = 0 the power alone would give 2^-10, about 0.001, so zero is set apart.
    const auto expo = [](float x) { return x <= 0 ? 0.0f : std::exp2(10 * x - 10); };
    // Past x = 1 the root would be NaN; the clamping above, with Out and InOut, keeps x within
    // range.
    const auto circ = [](float x) { return 1 - std::sqrt(1 - x * x); };
    // Dips below 0 before rising: x = 0.5 gives about 0.338 - 0.425 = -0.088.
    const auto back = [](float x) { return (kBack + 1) * x * x * x - kBack * x * x; };
    // A sine repeating every 0.3 of x, under a swing that doubles every 0.1. InOut passes x = 1 at
    // its midpoint, where the guard returns exactly 1.
    const auto elastic = [](float x) {
        if (x <= 0) return 0.0f;
        if (x >= 1) return 1.0f;
        return -std::exp2(10 * x - 10) * std::sin((x * 10 - 10.75f) * (2 * kPi / 3));
    };
    // Here the "out" form is the base and the "in" form its mirror.
    const auto bounce = [](float x) { return 1 - OutBounce(1 - x); };
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return sine(t);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return quad(t);
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return InOut(quad, t);
        case Ease::InCubic: return cubic(t);
        case Ease::OutCubic: return Out(cubic, t);
        case Ease::InOutCubic: return InOut(cubic, t);
        case Ease::InQuart: return quart(t);
        case Ease::OutQuart: return Out(quart, t);
        case Ease::InOutQuart: return InOut(quart, t);
        case Ease::InQuint: return quint(t);
        case Ease::OutQuint: return Out(quint, t);
        case Ease::InOutQuint: return InOut(quint, t);
        case Ease::InExpo: return expo(t);
        case Ease::OutExpo: return Out(expo, t);
        case Ease::InOutExpo: return InOut(expo, t);
        case Ease::InCirc: return circ(t);
        case Ease::OutCirc: return Out(circ, t);
        case Ease::InOutCirc: return InOut(circ, t);
        case Ease::InBack: return back(t);
        case Ease::OutBack: return Out(back, t);
        case Ease::InOutBack: {
            // The in-out variant overshoots by a larger constant, as usual.
            constexpr float c = kBack * 1.525f;
            const float x = 2 * t;
            // The halves meet at 0.5 whatever c is: at t = 0.5, x is 1 and the second gives (-(c +
            // 1) + c + 2) / 2.
            return t < 0.5f ? x * x * ((c + 1) * x - c) / 2
                            : ((x - 2) * (x - 2) * ((c + 1) * (x - 2) + c) + 2) / 2;
        }
        case Ease::InElastic: return elastic(t);
        case Ease::OutElastic: return Out(elastic, t);
        case Ease::InOutElastic: return InOut(elastic, t);
        case Ease::InBounce: return bounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return InOut(bounce, t);
    }
    return t;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear: return "Linear";
        case Ease::InSine: return "InSine";
        case Ease::OutSine: return "OutSine";
        case Ease::InOutSine: return "InOutSine";
        case Ease::InQuad: return "InQuad";
        case Ease::OutQuad: return "OutQuad";
        case Ease::InOutQuad: return "InOutQuad";
        case Ease::InCubic: return "InCubic";
        case Ease::OutCubic: return "OutCubic";
        case Ease::InOutCubic: return "InOutCubic";
        case Ease::InQuart: return "InQuart";
        case Ease::OutQuart: return "OutQuart";
        case Ease::InOutQuart: return "InOutQuart";
        case Ease::InQuint: return "InQuint";
        case Ease::OutQuint: return "OutQuint";
        case Ease::InOutQuint: return "InOutQuint";
        case Ease::InExpo: return "InExpo";
        case Ease::OutExpo: return "OutExpo";
        case Ease::InOutExpo: return "InOutExpo";
        case Ease::InCirc: return "InCirc";
        case Ease::OutCirc: return "OutCirc";
        case Ease::InOutCirc: return "InOutCirc";
        case Ease::InBack: return "InBack";
        case Ease::OutBack: return "OutBack";
        case Ease::InOutBack: return "InOutBack";
        case Ease::InElastic: return "InElastic";
        case Ease::OutElastic: return "OutElastic";
        case Ease::InOutElastic: return "InOutElastic";
        case Ease::InBounce: return "InBounce";
        case Ease::OutBounce: return "OutBounce";
        case Ease::InOutBounce: return "InOutBounce";
    }
    return "?";
}

}  // namespace tween
