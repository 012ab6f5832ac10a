/*
 * Creates the position and fade tweens for transition elements. The four public methods differ
 * only in kind and in the join flag, and lead into AddPositionTween or AddAlphaTween. Those check
 * the target, let a Prepare method set the from value and return the to value, and hand the
 * finished tween to Place. The target check has to come first, because the Prepare methods use the
 * target without testing it.
 */
#include "app/ui/framework/tween_controller.h"

#include "engine/log.h"
#include "platform/tween/shortcuts.h"

namespace Maroway {

void TweenController::OnFirstFrame() { tween::Init(); }

void TweenController::AppendPositionTween(tween::Sequence* tweenSequence,
                                          const AnimationPositionElement& animationElement,
                                          bool isReverse) {
    AddPositionTween(tweenSequence, animationElement, isReverse, false);
}

void TweenController::JoinPositionTween(tween::Sequence* tweenSequence,
                                        const AnimationPositionElement& animationElement,
                                        bool isReverse) {
    AddPositionTween(tweenSequence, animationElement, isReverse, true);
}

void TweenController::AppendAlphaTween(tween::Sequence* tweenSequence,
                                       const AnimationAlphaElement& animationElement,
                                       bool isReverse) {
    AddAlphaTween(tweenSequence, animationElement, isReverse, false);
}

void TweenController::JoinAlphaTween(tween::Sequence* tweenSequence,
                                     const AnimationAlphaElement& animationElement,
                                     bool isReverse) {
    AddAlphaTween(tweenSequence, animationElement, isReverse, true);
}

namespace {

// Without a sequence the join flag has no effect: the tween is the only entry of a new sequence,
// played at once. A given sequence is only added to; playing it is left to the caller.
void Place(tween::Sequence* tweenSequence, tween::Tween made, bool join) {
    if (!tweenSequence) {
        tween::NewSequence().Append(made).Play();
        return;
    }
    if (join)
        tweenSequence->Join(made);
    else
        tweenSequence->Append(made);
}

}  // namespace

void TweenController::AddPositionTween(tween::Sequence* tweenSequence,
                                       const AnimationPositionElement& animationElement,
                                       bool isReverse, bool join) {
    engine::LayoutRect* target = animationElement.Target();
    // Returning here adds nothing to the sequence, so a following element with the Join mode meets
    // whatever was added before this one.
    if (!target) {
        engine::LogWarning("Position element without a target; no tween -> " +
                           animationElement.Object().Name());
        return;
    }
    // Has a side effect: the target jumps to its from value now, not when the sequence plays. With
    // start (0, 0, 0) and end (100, 0, 0), a reversed run puts it at (100, 0, 0) and tweens to (0,
    // 0, 0).
    const engine::Vec3 to = PrepareTargetObjectPosition(animationElement, isReverse);
    Place(tweenSequence,
          tween::LocalMove(*target, to, animationElement.AnimationElementModel().duration), join);
}

void TweenController::AddAlphaTween(tween::Sequence* tweenSequence,
                                    const AnimationAlphaElement& animationElement, bool isReverse,
                                    bool join) {
    engine::Image* target = animationElement.Target();
    if (!target) {
        engine::LogWarning("Alpha element without a target; no tween -> " +
                           animationElement.Object().Name());
        return;
    }
    // With start 0 and end 1, a forward run sets the alpha to 0 and fades to 1; reversed, it sets
    // 1 and fades to 0.
    const float to = PrepareTargetObjectAlpha(animationElement, isReverse);
    Place(tweenSequence,
          tween::Fade(*target, to, animationElement.AnimationElementModel().duration), join);
}

// Needs an element whose target exists; AddPositionTween has checked that.
engine::Vec3 TweenController::PrepareTargetObjectPosition(
    const AnimationPositionElement& animationElement, bool isReverse) {
    const auto [from, to] = GetValuesPair(animationElement.AnimationElementModel(), isReverse);
    animationElement.Target()->SetLocalPosition(from);
    return to;
}

float TweenController::PrepareTargetObjectAlpha(const AnimationAlphaElement& animationElement,
                                                bool isReverse) {
    const auto [from, to] = GetValuesPair(animationElement.AnimationElementModel(), isReverse);
    // Writes the alpha channel alone, so the image keeps its red, green and blue. The value is
    // taken from the model without clamping.
    animationElement.Target()->color.a = from;
    return to;
}

}  // namespace Maroway
