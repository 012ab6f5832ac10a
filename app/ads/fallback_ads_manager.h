// Adapter of the secondary ad network for the ads manager: initialises the SDK, keeps an
// interstitial and a rewarded placement loaded, tells whether an ad is ready, shows a placement and
// reports how the show ended, and shows or hides the network's banner. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/scheduler.h"
#include "platform/adsdk/secondary_ads.h"

// The secondary network's placement ids, as configured on its side.
struct FallbackPlacementIds {
    std::string interstitial = "Interstitial_Android";
    std::string rewarded = "Rewarded_Android";
    std::string banner = "Banner_Android";
};

class FallbackAdsManager : public adsdk::IInitializationListener,
                           public adsdk::ILoadListener,
                           public adsdk::IShowListener {
public:
    using ShowCallback = std::function<void(adsdk::ShowCompletionState)>;

    // Initialises the SDK and schedules the first loads one second after the job's first step.
    FallbackAdsManager(const std::string& androidAdsID, bool isTestMode,
                       FallbackPlacementIds placements = {});
    ~FallbackAdsManager() override;
    FallbackAdsManager(const FallbackAdsManager&) = delete;
    FallbackAdsManager& operator=(const FallbackAdsManager&) = delete;

    // Some placement has loaded since the last show ended (one flag for both placements).
    bool IsAdsReady() const { return isAdsReady; }
    // The SDK is initialised and IsAdsReady; the placement id is not consulted.
    bool IsVideoAdReady(const std::string& placementId) const;
    // Shows the placement; without a ready ad the callback runs at once with Completed.
    void ShowFallbackAd(const std::string& type, ShowCallback callback);
    // Every call loads the banner anew and shows it when it has loaded.
    void ShowBanner();
    void HideBanner();

    const FallbackPlacementIds& Placements() const { return placements; }

    // Failed loads of the two placements are retried: the first at once (a single failure is most
    // often a passing one), each further one after twice the last wait, from 1 s up to 60 s. A fill
    // of that placement starts it over.
    static constexpr float FirstRetryBackoff = 1.0f;
    static constexpr float MaxRetryBackoff = 60.0f;
    // The wait before the retry that follows `failures` failures in a row (the primary network's
    // rewarded ad is retried the same way).
    static float DelayAfter(int failures);

    // Listener roles of the SDK.
    void OnInitializationComplete() override;
    void OnInitializationFailed(adsdk::InitializationError error,
                                const std::string& message) override;
    void OnAdLoaded(const std::string& placementId) override;
    void OnAdFailedToLoad(const std::string& placementId, adsdk::LoadError error,
                          const std::string& message) override;
    void OnShowFailure(const std::string& placementId, adsdk::ShowError error,
                       const std::string& message) override;
    void OnShowStart(const std::string& placementId) override;
    void OnShowClick(const std::string& placementId) override;
    void OnShowComplete(const std::string& placementId, adsdk::ShowCompletionState state) override;

private:
    engine::Routine LoadAdJob(float delay);
    engine::Routine RetryLoadJob(std::string placementId, float delay);

    // One placement's retries: how many loads failed in a row, and the job of the waiting retry.
    struct Retry {
        int failures = 0;
        engine::Job job;
    };
    Retry& RetryOf(const std::string& placementId);
    void OnLoadBannerSuccess();
    void OnLoadBannerFail(const std::string& message);
    void RunShowCallback(adsdk::ShowCompletionState state);

    ShowCallback showAdsCallback;
    bool isAdsReady = false;
    FallbackPlacementIds placements;
    engine::Job loadJob;
    Retry interstitialRetry;
    Retry rewardedRetry;
    // Banner callbacks outlive a call; this lets them find out whether the adapter still exists.
    std::shared_ptr<FallbackAdsManager*> self;
};
