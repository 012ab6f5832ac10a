// Turns one transition element into one tween of a sequence. Building a tween first places the
// element's target at its from value, at once; the tween then runs to the to value. Reversed,
// from and to are swapped. No ease or other setting is changed: the package defaults hold.
#pragma once

#include <utility>

#include "app/ui/framework/animation_alpha_element.h"
#include "app/ui/framework/animation_position_element.h"
#include "engine/scene.h"

namespace tween {
class Sequence;
}

namespace Maroway {

class TweenController : public engine::Component {
public:
    // With no sequence (nullptr) the tween goes into a fresh sequence of its own, which plays.
    void AppendPositionTween(tween::Sequence* tweenSequence,
                             const AnimationPositionElement& animationElement, bool isReverse);
    void JoinPositionTween(tween::Sequence* tweenSequence,
                           const AnimationPositionElement& animationElement, bool isReverse);
    void AppendAlphaTween(tween::Sequence* tweenSequence,
                          const AnimationAlphaElement& animationElement, bool isReverse);
    void JoinAlphaTween(tween::Sequence* tweenSequence,
                        const AnimationAlphaElement& animationElement, bool isReverse);

    // (from, to): (start, end), or (end, start) when reversed.
    template <class T>
    static std::pair<T, T> GetValuesPair(const BaseAnimationElementModel<T>& animationElementModel,
                                         bool isReverse) {
        if (isReverse) return {animationElementModel.endValue, animationElementModel.startValue};
        return {animationElementModel.startValue, animationElementModel.endValue};
    }

protected:
    void OnFirstFrame() override;

private:
    engine::Vec3 PrepareTargetObjectPosition(const AnimationPositionElement& animationElement,
                                             bool isReverse);
    float PrepareTargetObjectAlpha(const AnimationAlphaElement& animationElement, bool isReverse);
    void AddPositionTween(tween::Sequence* tweenSequence,
                          const AnimationPositionElement& animationElement, bool isReverse,
                          bool join);
    void AddAlphaTween(tween::Sequence* tweenSequence,
                       const AnimationAlphaElement& animationElement, bool isReverse, bool join);
};

}  // namespace Maroway
