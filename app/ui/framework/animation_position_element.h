// Moves a layout rectangle's local position from startValue to endValue.
#pragma once

#include "app/ui/framework/base_animation_element.h"
#include "engine/ref.h"
#include "engine/widgets.h"

namespace Maroway {

class AnimationPositionElement : public BaseAnimationElement {
public:
    // Set in the scene.
    engine::Ref<engine::LayoutRect> target;
    BaseAnimationElementModel<engine::Vec3> animationElementModel;

    engine::LayoutRect* Target() const { return target.Get(); }
    const BaseAnimationElementModel<engine::Vec3>& AnimationElementModel() const {
        return animationElementModel;
    }

protected:
    void OnCreate() override { animationType = Maroway::AnimationType::Position; }
};

}  // namespace Maroway
