// The primary network's ad unit ids as one record. Every value is a setting (the pack sets them);
// nothing in the code names an id.
#pragma once

#include <memory>
#include <string>

class AdmobKeysConfigModel {
public:
    AdmobKeysConfigModel() = default;
    // Copies the six fields in declaration order.
    AdmobKeysConfigModel(const AdmobKeysConfigModel& copy);
    AdmobKeysConfigModel& operator=(const AdmobKeysConfigModel&) = default;
    virtual ~AdmobKeysConfigModel() = default;

    // The six fields in order, joined by "\n", no newline at the end; an unset field adds nothing
    // but keeps its separators.
    virtual std::string ToString() const;
    // A new record made with the copying constructor.
    virtual std::unique_ptr<AdmobKeysConfigModel> Clone() const;

    std::string Version;
    std::string AppId;
    std::string BannerId;
    std::string InterstitialAdId;
    std::string RewardedAdId;
    std::string NativeAdId;
};
