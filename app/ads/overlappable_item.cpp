/*
 * Takes both references from one collider, so they belong together.
 */
#include "app/ads/overlappable_item.h"

namespace Maroway::Ads {

OverlappableItem::OverlappableItem(engine::BoxCollider& collider)
    : itemTrans(collider.Rect()), itemCollider(&collider) {}

}  // namespace Maroway::Ads
