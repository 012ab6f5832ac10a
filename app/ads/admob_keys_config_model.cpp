/*
 * Copies a record of ad unit ids and joins its fields into text; Clone goes through the copying
 * constructor, so a new field must be added there and in ToString, or clones lose it.
 */
#include "app/ads/admob_keys_config_model.h"

AdmobKeysConfigModel::AdmobKeysConfigModel(const AdmobKeysConfigModel& copy)
    : Version(copy.Version),
      AppId(copy.AppId),
      BannerId(copy.BannerId),
      InterstitialAdId(copy.InterstitialAdId),
      RewardedAdId(copy.RewardedAdId),
      NativeAdId(copy.NativeAdId) {}

std::string AdmobKeysConfigModel::ToString() const {
    return Version + "\n" + AppId + "\n" + BannerId + "\n" + InterstitialAdId + "\n" +
           RewardedAdId + "\n" + NativeAdId;
}

std::unique_ptr<AdmobKeysConfigModel> AdmobKeysConfigModel::Clone() const {
    return std::make_unique<AdmobKeysConfigModel>(*this);
}
