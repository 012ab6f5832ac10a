// Easing curves: map normalised time t in [0, 1] to progress (0 at t = 0, 1 at t = 1; Back and
// Elastic overshoot in between).
#pragma once

#include <string_view>

namespace tween {

enum class Ease : unsigned char {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// What a tween uses unless told otherwise. Sequences run their own timeline linearly.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t outside [0, 1] is clamped.
float Evaluate(Ease ease, float t);
std::string_view EaseName(Ease ease);

// How a looping tween starts its next loop.
enum class LoopType : unsigned char {
    Restart,      // jump back to the start value and play again
    Yoyo,         // play backwards, then forwards again, ...
    Incremental,  // continue from the end value by the same change (a rotation keeps turning)
};

}  // namespace tween
