// One tappable part of a native ad panel: its collider and the rectangle it is tested with.
#pragma once

#include "engine/ref.h"
#include "engine/widgets.h"

namespace Maroway::Ads {

class OverlappableItem {
public:
    explicit OverlappableItem(engine::BoxCollider& collider);

    engine::Ref<engine::LayoutRect> itemTrans;  // empty when the collider's object has none
    engine::Ref<engine::BoxCollider> itemCollider;
};

}  // namespace Maroway::Ads
