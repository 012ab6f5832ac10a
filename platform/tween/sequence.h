// A timeline of tweens and callbacks that plays as one tween.
//
//   tween::Sequence seq = tween::NewSequence();
//   seq.Append(tween::LocalMove(a, {0, 0, 0}, 0.5f));   // 0.0 .. 0.5
//   seq.Join(tween::Fade(img, 1, 0.3f));                // 0.0 .. 0.3, with the tween before it
//   seq.Append(tween::LocalMove(b, {0, 0, 0}, 0.5f));   // 0.5 .. 1.0, after everything so far
//   seq.AppendCallback([] { ... });                      // at 1.0
//   seq.Play();
//
// A sequence plays by itself, like any tween: it takes its first step in the tween phase of the
// frame it was built in. Play() is there for readability and resumes a paused one. Build it
// completely before that first step; adding to a started sequence is refused (logged).
// A tween added to a sequence is driven by it from then on: it starts at its place in the timeline
// (taking its start value then) and runs its own completion callback when it ends. Items that
// end at the same moment complete in the order they were added, so callbacks appended after the
// last tween run after it, in order. The sequence's own timeline is linear unless SetEase is used.
// Looping with Restart puts every item back to its start value at the start of each loop.
#pragma once

#include <functional>

#include "platform/tween/tween.h"

namespace tween {

class Sequence : public Tween {
public:
    Sequence() = default;

    // After everything added so far has ended.
    Sequence& Append(Tween tween);
    // Together with the item added just before (at the sequence's start when it is the first).
    Sequence& Join(Tween tween);
    // At a time from the sequence's start.
    Sequence& Insert(float atSeconds, Tween tween);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);
    Sequence& AppendInterval(float seconds);
    Sequence& Play() {
        Tween::Play();
        return *this;
    }

private:
    friend class TweenManager;
    using Tween::Tween;
};

}  // namespace tween
