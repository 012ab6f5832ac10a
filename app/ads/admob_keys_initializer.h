// Hands out a working copy of the ad unit ids set in the scene. The ads manager keeps a reference to
// that same copy, so a change to it is seen by the next request.
#pragma once

#include <memory>

#include "app/ads/admob_keys_config_model.h"
#include "engine/scene.h"

namespace Maroway::Ads {

class AdmobKeysInitializer : public engine::Component {
public:
    // The ids as set in the scene; none leaves the ads manager without ids (reported when used).
    std::shared_ptr<AdmobKeysConfigModel> defaultAppKeys;

    // The working copy; empty until the creation hook has run.
    const std::shared_ptr<AdmobKeysConfigModel>& ActualAppKeys() const { return actualAppKeys; }

protected:
    void OnCreate() override;

private:
    std::shared_ptr<AdmobKeysConfigModel> actualAppKeys;
};

}  // namespace Maroway::Ads
