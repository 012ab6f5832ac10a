// Settings of one transition element, set in the scene.
#pragma once

#include "engine/math.h"

namespace Maroway {

enum class AnimationMode : int {
    Append = 0,  // starts when everything added before it has finished
    Join = 1,    // starts together with the tween added just before it
};

enum class AnimationType : int {
    Position = 0,  // moves a layout rectangle's local position
    Alpha = 1,     // fades an image's colour alpha
};

// T is engine::Vec3 for position elements and float (alpha 0..1) for alpha elements.
template <class T> struct BaseAnimationElementModel {
    AnimationMode animationMode = AnimationMode::Append;
    float duration = 0.5f;  // seconds
    T startValue{};         // at the start of the forward transition
    T endValue{};           // at its end
};

}  // namespace Maroway
