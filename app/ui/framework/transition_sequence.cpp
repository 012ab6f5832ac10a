/*
 * Builds one tween sequence from a list of transition elements and plays it. Start walks the list,
 * picks a branch by each element's type value and confirms it with a cast; the two Process methods
 * then choose append or join from the element's mode. The controller creates the tween and adds it
 * to the sequence Start holds. An element that can't be used is logged and skipped, so the rest of
 * the transition and the callbacks still go ahead.
 */
#include "app/ui/framework/transition_sequence.h"

#include "app/ui/framework/animation_alpha_element.h"
#include "app/ui/framework/animation_position_element.h"
#include "app/ui/framework/tween_controller.h"
#include "engine/log.h"
#include "platform/tween/shortcuts.h"

namespace Maroway {

void TransitionSequence::Start(
    TweenController* tweens, const std::string& ownerName,
    const std::vector<engine::Ref<BaseAnimationElement>>& animationElements, bool isReverse,
    std::function<void()> unblock, std::function<void()> onFinish) {
    if (!tweens) {
        engine::LogError("Screen transition without a tween controller; ended at once -> " +
                         ownerName);
        // Both actions run here before Start returns, in the same order the sequence would run
        // them: unblock, then finish.
        if (unblock) unblock();
        if (onFinish) onFinish();
        return;
    }
    TweenController& tweenController = *tweens;
    tween::Sequence sequence = tween::NewSequence();
    // The controller moves each target to its from value while this loop runs, so the targets
    // already stand at their starting state before Play is called.
    for (const engine::Ref<BaseAnimationElement>& ref : animationElements) {
        BaseAnimationElement* element = ref.Get();
        if (!element) {
            engine::LogWarning("Transition element is missing; skipped");
            continue;
        }
        // The type value only picks the branch. Every value other than Position takes the alpha
        // way, so the cast decides whether the object really fits before it is used.
        if (element->AnimationType() != AnimationType::Position) {
            if (auto* alpha = dynamic_cast<AnimationAlphaElement*>(element))
                ProcessAlphaAnimation(tweenController, *alpha, sequence, isReverse);
            else
                engine::LogWarning("Alpha transition element is not an alpha element; skipped -> " +
                                   element->Object().Name());
        } else {
            if (auto* position = dynamic_cast<AnimationPositionElement*>(element))
                ProcessPositionAnimation(tweenController, *position, sequence, isReverse);
            else
                // An element that was never active has not written its type yet.
                engine::LogWarning(
                    "Transition element has no type yet (never active); skipped -> " +
                    element->Object().Name());
        }
    }
    // After the last tween: first unblock the owner, then its completion action.
    if (unblock) sequence.AppendCallback(std::move(unblock));
    // Added however many elements were skipped: a list without one usable element still yields a
    // sequence that holds the callbacks.
    if (onFinish) sequence.AppendCallback(std::move(onFinish));
    sequence.Play();
}

void TransitionSequence::ProcessPositionAnimation(TweenController& tweenController,
                                                  const AnimationPositionElement& animationElement,
                                                  tween::Sequence& tweenSequence, bool isReverse) {
    // The mode belongs to the element and is the same in both directions; isReverse only passes
    // through to swap the values. Elements are not reordered for a reverse run.
    switch (animationElement.AnimationElementModel().animationMode) {
        case AnimationMode::Append:
            tweenController.AppendPositionTween(&tweenSequence, animationElement, isReverse);
            break;
        case AnimationMode::Join:
            tweenController.JoinPositionTween(&tweenSequence, animationElement, isReverse);
            break;
        default: break;  // any other mode value adds nothing
    }
}

// Passes the sequence's address, never null, so the controller adds to this sequence instead of
// playing the tween in one of its own.
void TransitionSequence::ProcessAlphaAnimation(TweenController& tweenController,
                                               const AnimationAlphaElement& animationElement,
                                               tween::Sequence& tweenSequence, bool isReverse) {
    switch (animationElement.AnimationElementModel().animationMode) {
        case AnimationMode::Append:
            tweenController.AppendAlphaTween(&tweenSequence, animationElement, isReverse);
            break;
        case AnimationMode::Join:
            tweenController.JoinAlphaTween(&tweenSequence, animationElement, isReverse);
            break;
        default: break;
    }
}

}  // namespace Maroway
