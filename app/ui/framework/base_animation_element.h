// One element of a screen transition. Each derived element writes its type in its creation hook,
// so an element whose object was never active reads as Position.
#pragma once

#include "app/ui/framework/base_animation_element_model.h"
#include "engine/scene.h"

namespace Maroway {

class BaseAnimationElement : public engine::Component {
public:
    Maroway::AnimationType AnimationType() const { return animationType; }

protected:
    Maroway::AnimationType animationType = Maroway::AnimationType::Position;
};

}  // namespace Maroway
