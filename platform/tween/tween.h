// Handle to a tween owned by a TweenManager.
//
// Tweens belong to the manager, which advances them once per frame in the engine's tween phase
// and forgets them when they complete or are killed; the handle then reads as empty. Handles are
// cheap to copy and never dangle, not even past the manager.
//
//   tween::Tween spin = tween::LocalRotate(rect, -360, 2)
//                           .SetRelative().SetEase(tween::Ease::Linear).SetLoops(-1);
//   ...
//   spin.Kill();  // stops where it is, no completion callback
//
// A tween takes its start value from its target when it takes its first step (the tween phase of
// the frame it was made in, if made before that phase), so whatever is set between making and the
// first step counts. Settings (ease, loops, relative, callbacks) are read at the first step too.
// A target destroyed while its tween runs ends the tween quietly: no value written, no callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/tween/ease.h"

namespace tween {

namespace detail {
struct Core;
}

class Tween {
public:
    Tween() = default;

    // Running or waiting for its first step (not completed, not killed). Paused counts as alive.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    bool IsPlaying() const;  // alive and not paused

    // Ends the tween. With complete = false it stays where it is and no callback runs; with
    // complete = true it jumps to its end value first and runs its completion callback.
    // A tween inside a sequence cannot be killed on its own (logged); kill the sequence.
    void Kill(bool complete = false);
    void Pause();
    void Play();  // resumes a paused tween; tweens play from the moment they are made

    Tween& SetEase(Ease ease);
    // loops: number of plays (1 = once), -1 = endless. A tween inside a sequence plays once per
    // loop even if set endless (logged).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is a change added to the start value rather than an absolute value.
    Tween& SetRelative(bool relative = true);
    // Runs once, after the last loop (never after Kill without completing).
    Tween& OnComplete(std::function<void()> callback);

    float Duration() const;  // one loop, seconds; 0 when empty
    int Loops() const;       // as set; 0 when empty
    double Elapsed() const;  // seconds played, over all loops; 0 when empty
    int CompletedLoops() const;

    friend bool operator==(const Tween& a, const Tween& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_ &&
               !a.core_.owner_before(b.core_) && !b.core_.owner_before(a.core_);
    }

protected:
    friend class TweenManager;
    friend class Sequence;
    Tween(std::weak_ptr<detail::Core> core, std::uint32_t index, std::uint32_t generation)
        : core_(std::move(core)), index_(index), generation_(generation) {}

    std::weak_ptr<detail::Core> core_;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace tween
