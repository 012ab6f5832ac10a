// The one sequence-building algorithm shared by both owners of a transition (a screen view and a
// BaseScreen): a fresh sequence, one tween per element in order (append or join as the element
// says; an unknown mode adds nothing), then a callback that unblocks the owner's buttons, then one
// that runs onFinish, if given; played forwards. The sequence is not stored: a second transition
// on the same owner runs alongside the first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/framework/base_animation_element.h"
#include "engine/ref.h"

namespace tween {
class Sequence;
}

namespace Maroway {

class TweenController;
class AnimationPositionElement;
class AnimationAlphaElement;

class TransitionSequence {
public:
    // Without a tween controller (the owner was never injected) the transition ends at once,
    // logged with the owner's name, rather than never.
    static void Start(TweenController* tweenController, const std::string& ownerName,
                      const std::vector<engine::Ref<BaseAnimationElement>>& animationElements,
                      bool isReverse, std::function<void()> unblock,
                      std::function<void()> onFinish);

    static void ProcessPositionAnimation(TweenController& tweenController,
                                         const AnimationPositionElement& animationElement,
                                         tween::Sequence& tweenSequence, bool isReverse);
    static void ProcessAlphaAnimation(TweenController& tweenController,
                                      const AnimationAlphaElement& animationElement,
                                      tween::Sequence& tweenSequence, bool isReverse);
};

}  // namespace Maroway
