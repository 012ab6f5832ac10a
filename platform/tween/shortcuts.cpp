/*
 * Forwards each call to a tween manager: functions with a scene target use the manager of that
 * target's engine, even when another engine is current, and the rest use the current one.
 */
#include "platform/tween/shortcuts.h"

#include "engine/engine.h"
#include "engine/widgets.h"

namespace tween {

TweenManager& Init() { return TweenManager::Current(); }

Tween LocalMove(engine::LayoutRect& target, engine::Vec3 to, float duration) {
    return TweenManager::For(target.GetEngine()).LocalMove(target, to, duration);
}

Tween Fade(engine::Graphic& target, float alpha, float duration) {
    return TweenManager::For(target.GetEngine()).Fade(target, alpha, duration);
}

Tween LocalRotate(engine::LayoutRect& target, float degrees, float duration) {
    return TweenManager::For(target.GetEngine()).LocalRotate(target, degrees, duration);
}

// The tween lands in the current engine's manager whatever the setter touches, and a sequence from
// another manager will refuse it.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
         float duration) {
    return TweenManager::Current().To(std::move(getter), std::move(setter), end, duration);
}

Sequence NewSequence() { return TweenManager::Current().NewSequence(); }

}  // namespace tween
