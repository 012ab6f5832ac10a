// Owns and advances tweens.
//
// One manager per engine (For / Current) advances its tweens in the engine's tween phase with the
// frame's deltaTime and goes away with the engine. A manager can also stand alone (tests, tools)
// and be advanced by hand with Update.
//
// Tweens and callbacks may make, kill and build other tweens while the manager advances: a tween
// made during Update takes its first step in the next Update.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/math.h"
#include "platform/tween/sequence.h"
#include "platform/tween/tween.h"

namespace engine {
class Engine;
class LayoutRect;
class Graphic;
}  // namespace engine

namespace tween {

class TweenManager {
public:
    TweenManager();
    ~TweenManager();  // tweens end without completing
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The engine's manager, made on first use; advanced in engine::Phase::Tweens.
    static TweenManager& For(engine::Engine& engine);
    static TweenManager& Current();  // For(engine::Engine::Current())

    void Update(float deltaTime);

    // A value read through getter at the first step and written through setter every step.
    Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
             float duration);
    Tween To(std::function<engine::Vec2()> getter, std::function<void(engine::Vec2)> setter,
             engine::Vec2 end, float duration);
    Tween To(std::function<engine::Vec3()> getter, std::function<void(engine::Vec3)> setter,
             engine::Vec3 end, float duration);

    // The rectangle's local position (no snapping to whole units).
    Tween LocalMove(engine::LayoutRect& target, engine::Vec3 to, float duration);
    // The graphic's colour alpha; red, green and blue stay as they are.
    Tween Fade(engine::Graphic& target, float alpha, float duration);
    // The rectangle's rotation in degrees, taken literally: from 0 to -360 is one full turn
    // clockwise, never the shortest way. Usually relative: LocalRotate(r, -360, 2).SetRelative().
    Tween LocalRotate(engine::LayoutRect& target, float degrees, float duration);
    // Waits; useful as a timer with OnComplete or inside sequences.
    Tween Interval(float duration);

    Sequence NewSequence();

    // Ends every tween (see Tween::Kill); returns how many top-level tweens ended.
    int KillAll(bool complete = false);
    std::size_t ActiveCount() const;  // top-level tweens and sequences alive

private:
    std::shared_ptr<detail::Core> core_;
};

}  // namespace tween
