// One native ad panel inside a description page: whenever the component is enabled it requests a
// fresh ad after a start delay, fills the panel when the ad arrives, and shows or hides the panel by
// the outcome; until an ad has loaded the panel stays hidden. Every frame it switches off each panel
// collider that an overlapping interface item covers, so a tap on that item does not reach the ad.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ads/overlappable_item.h"
#include "engine/event.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/widgets.h"
#include "platform/di/container.h"

namespace adsdk {
class AdLoader;
class NativeAd;
struct AdError;
}  // namespace adsdk

namespace Maroway::Ads {

class AdsManager;

class NativeAdsManager : public engine::Component, public di::Injectable {
public:
    // Scene settings.
    float startDelay = 1;
    engine::Ref<engine::SceneObject> nativeAdPanel;
    engine::Ref<engine::RawImage> appIcon;
    engine::Ref<engine::TextLabel> headlines;
    engine::Ref<engine::SceneObject> starRating;
    engine::Ref<engine::TextLabel> store;
    engine::Ref<engine::TextLabel> bodyText;
    engine::Ref<engine::RawImage> bigImage;
    engine::Ref<engine::TextLabel> buttonText;  // registered as the ad's call-to-action view
    engine::Ref<engine::SceneObject> buttonBack;
    std::vector<engine::Ref<engine::LayoutRect>>
        transformsToCheck;  // items that may lie over the panel

    NativeAdsManager();
    ~NativeAdsManager() override;

    void Inject(const di::Container& container) override;

    // Builds a loader for the native unit id and loads an ad with the consent extra; made before
    // the ids are set, it waits for them.
    void RequestNativeAd();
    // Activates or deactivates the panel, only after a request that succeeded.
    void EnableDisableNativeAd(bool enabled);
    // Switches every panel collider; while they are off the per-frame overlap test is suspended.
    void EnableDisableColliders(bool enabled);

    // For diagnostics and tests.
    bool IsNativeAdPanelReady() const { return nativeAdPanelReady.load(); }
    const std::vector<OverlappableItem>& OverlappableItems() const { return overlappableItems; }
    std::shared_ptr<adsdk::NativeAd> CurrentNativeAd() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void CheckOverlappableItems();
    engine::Routine RequestNativeAdJob();
    void ResetState();
    static void CheckAndEnable(engine::SceneObject* object);
    void InitIcon(adsdk::NativeAd& ad);
    void InitHeadline(adsdk::NativeAd& ad);
    void InitScore(adsdk::NativeAd& ad);
    void InitBodyText(adsdk::NativeAd& ad);
    void InitStarRating(adsdk::NativeAd& ad);
    void InitBigImage(adsdk::NativeAd& ad);
    void InitButtonText(adsdk::NativeAd& ad);
    void CheckForOverlap();
    void HandleUnifiedNativeAdLoaded(std::shared_ptr<adsdk::NativeAd> ad);
    void HandleNativeAdFailedToLoad(const adsdk::AdError& error);

    // Written by the SDK's thread, read on the main thread.
    mutable std::mutex nativeAdMutex;
    std::shared_ptr<adsdk::NativeAd> nativeAd;
    std::atomic<bool> unifiedNativeAdLoaded{false};
    std::atomic<bool> nativeAdPanelReady{false};

    AdsManager* adsManager = nullptr;  // injected
    engine::Ref<engine::LayoutRect> coloredStarsRoot;
    std::shared_ptr<adsdk::AdLoader> adLoader;
    std::vector<engine::ScopedConnection> adLoaderSubscriptions;  // end when the loader is replaced
    engine::Job requestAdJob;
    std::vector<engine::Ref<engine::BoxCollider>> itemsToCheck;
    std::vector<OverlappableItem> overlappableItems;
    bool fullBlock = false;
    bool requestWaitsForIds = false;
    std::shared_ptr<NativeAdsManager*> self;
};

}  // namespace Maroway::Ads
