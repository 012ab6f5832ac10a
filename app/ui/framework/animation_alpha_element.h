// Fades an image's colour alpha from startValue to endValue; red, green and blue stay.
#pragma once

#include "app/ui/framework/base_animation_element.h"
#include "engine/ref.h"
#include "engine/widgets.h"

namespace Maroway {

class AnimationAlphaElement : public BaseAnimationElement {
public:
    // Set in the scene.
    engine::Ref<engine::Image> target;
    BaseAnimationElementModel<float> animationElementModel;

    engine::Image* Target() const { return target.Get(); }
    const BaseAnimationElementModel<float>& AnimationElementModel() const {
        return animationElementModel;
    }

protected:
    void OnCreate() override { animationType = Maroway::AnimationType::Alpha; }
};

}  // namespace Maroway
