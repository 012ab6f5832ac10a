/*
 * Clones the scene's ad unit ids at creation, so later changes to the working copy leave the
 * scene's record untouched; without ids it stays null.
 */
#include "app/ads/admob_keys_initializer.h"

#include "engine/log.h"

namespace Maroway::Ads {

void AdmobKeysInitializer::OnCreate() {
    if (!defaultAppKeys) {
        engine::LogError(
            "AdmobKeysInitializer has no ad unit ids set in the scene: primary network ads are not requested");
        return;
    }
    actualAppKeys = std::shared_ptr<AdmobKeysConfigModel>(defaultAppKeys->Clone());
}

}  // namespace Maroway::Ads
