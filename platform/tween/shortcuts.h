// The usual way in: tweens on the manager of the target's engine (or the current engine).
#pragma once

#include "platform/tween/tween_manager.h"

namespace tween {

// Makes sure the current engine's manager exists with its default settings.
TweenManager& Init();

Tween LocalMove(engine::LayoutRect& target, engine::Vec3 to, float duration);
Tween Fade(engine::Graphic& target, float alpha, float duration);
Tween LocalRotate(engine::LayoutRect& target, float degrees, float duration);
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
         float duration);
Sequence NewSequence();

}  // namespace tween
