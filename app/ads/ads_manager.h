// The one component through which the rest of the system uses advertising: the primary network's
// banner, interstitial and rewarded ads, the secondary network through FallbackAdsManager, the
// user's consent for both networks, and the rule that interstitials are at least 10 s apart.
//
// Every public member is called on the main thread. The primary SDK raises its events on a thread
// of its own: handlers that only set flags run there (the flags are atomic), everything else moves
// to the main thread through the SDK's event executor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ads/admob_keys_config_model.h"
#include "app/ads/fallback_ads_manager.h"
#include "engine/event.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "platform/di/container.h"

namespace adsdk {
struct AdRequest;
struct AdError;
struct Reward;
struct InitializationStatus;
class BannerView;
class InterstitialAd;
class RewardedAd;
}  // namespace adsdk

namespace Maroway::Core {
class AppCore;
}

namespace Maroway::Ads {

class AdmobKeysInitializer;

class AdsManager : public engine::Component, public di::Injectable {
public:
    using Action = std::function<void()>;

    enum class BannerShown : std::int32_t { AdMob = 0, FallbackAds = 1, None = 2 };

    static constexpr const char* IsAdmobNpaKey = "IsAdmobNpa";
    static constexpr const char* IsFallbackAdsConsentKey = "IsFallbackAdsConsent";
    // The least time between two interstitials.
    static constexpr double InterstitialInterval = 10.0;

    // Scene settings.
    float popupDelay =
        3;  // seconds the interstitial load routines wait; also read by the loading screen
    std::string fallbackAdsId;
    bool fallbackAdsTestMode = true;
    FallbackPlacementIds fallbackPlacements;

    AdsManager();
    ~AdsManager() override;

    void Inject(const di::Container& container) override;

    // --- Start-up, consent and banners ---
    // Shows the current banner, requesting a new primary banner when there is none.
    void ShowBanner();
    // Hides the current banner; destroys a primary banner that has not loaded.
    void HideBanner();
    // What the pages asked for last: a banner (ShowBanner) or none (HideBanner), whether or not
    // one has loaded.
    bool BannerWanted() const { return bannerWanted; }
    // True when either consent key is missing from the preference store.
    bool NeedShowConsentPage() const;
    // Stores the primary network's consent; the next primary requests carry it.
    void SetIsPersonalizeAdsAdmob(bool value);
    // Stores the secondary network's consent and pushes it to that SDK.
    void SetIsPersonalizeAdsFallback(bool value);
    // The primary SDK has initialised and the first interstitial and rewarded loads have started.
    bool IsAdmobReady() const { return isAdmobReady; }
    // The ad unit ids in use; empty until start-up has taken them (1000 ms after it began).
    const std::shared_ptr<AdmobKeysConfigModel>& AdmobConfigModel() const {
        return admobConfigModel;
    }
    // Setting ids runs the requests that were waiting for them.
    void SetAdmobConfigModel(std::shared_ptr<AdmobKeysConfigModel> model);
    // Runs `request` now when the ids are set, else once they are (main thread). Dropped with a
    // warning when start-up found no ids.
    void WhenUnitIdsSet(Action request);
    // A new primary ad request carrying the consent ("npa"); every primary load uses one.
    adsdk::AdRequest CreateAdRequest() const;
    // The answer stored on the consent page, as the toggles show it: personalised ads allowed.
    bool StoredPersonalizeAdsAdmob() const;
    bool StoredPersonalizeAdsFallback() const;
    BannerShown CurrentBanner() const { return currentBanner.load(); }
    void SetCurrentBanner(BannerShown value) { currentBanner.store(value); }

    // --- Interstitial and rewarded ads ---
    // Shows an interstitial when allowed and available; the finish action runs once, when the ad
    // closes or at once when none is shown. A given action replaces the pending one.
    void ShowAdmobInterstitial(Action onFinish = nullptr);
    // Starts the load routine of the run (loading screen), or runs onFinish at once.
    void LoadAdmobInterstitial(bool withShow, Action onFinish = nullptr);
    // Queues CreateAndLoadInterstitialAd on the primary SDK's event executor.
    void CreateAndLoadInterstitial();
    // Shows a rewarded ad, primary first, then secondary; onResultCallback runs when the reward was
    // earned, onFailCallback when nothing could be shown or the secondary ad was not completed.
    // A given onClosedEarly runs when a primary ad was closed without the reward (else nothing
    // runs then); a secondary ad not completed counts as no ad and runs onFailCallback.
    void ShowRewardedAdsCombined(Action onResultCallback, Action onFailCallback,
                                 Action onClosedEarly = nullptr);
    float GetPopupDelay() const { return popupDelay; }
    float PopupDelay() const { return popupDelay; }

    // For diagnostics and tests.
    FallbackAdsManager* GetFallbackAdsManager() const { return fallbackAdsManager.get(); }
    const std::string& AdmobNpa() const { return isAdmobNpa; }
    bool IsPersonalizeAdsAdmobAtStart() const { return isPersonalizeAdsAdmob; }
    bool IsPersonalizeAdsFallbackAtStart() const { return isPersonalizeAdsFallback; }
    bool IsAdmobBannerShown() const { return isAdmobBannerShown.load(); }
    bool HasPendingFinishAction() const { return static_cast<bool>(OnAdsShown); }
    int InterstitialRequestCount() const {
        return interstitialRequests;
    }  // ShowAdmobInterstitial calls
    bool HasPendingFailureAction() const { return static_cast<bool>(OnRewardedFailed); }
    const engine::Job& LoadingJob() const { return loadingJob; }
    float WaitTime() const { return waitTime; }

protected:
    void OnFirstFrame() override;

private:
    using Clock = std::chrono::system_clock;

    // Start-up and consent.
    engine::Routine StartUpJob();
    void HandleInitCompleteAction(const adsdk::InitializationStatus& status);
    void ChangeMetaDataPersonalizeAds(bool consent);
    void RunRequestsWaitingForIds();

    // Banner.
    void RequestBannerAdmob();
    void CheckBannerAndUnsubscribe();
    void HandleOnBannerLoaded();
    void HandleOnBannerFailed(const adsdk::AdError& error);
    void HandleOnBannerClosed();

    // Interstitial.
    bool CheckTimeDelay();
    void InvokeAdsShown();
    bool IsInterstitialLoaded() const;
    void CreateAndLoadInterstitialAd();
    void HandleOnInterstitialAdClosed();
    void
    InterstitialClosedRaised();  // the SDK's thread: moves the closed handler to the main thread
    engine::Routine LoadInterstitialsAdmob(bool withShow, Action onFinish);
    engine::Routine LoadInterstitialsFallback(bool withShow);

    // Rewarded.
    bool IsRewardedAdLoaded() const;
    void CreateAndLoadRewardedAd();
    void HandleRewardedFailedToLoad(const adsdk::AdError& error);
    // A failed load is tried again with the secondary network's back-off, a fill starts it over:
    // a rewarded unit left unloaded after one failure would never come back.
    void RetryRewardedLoad();
    void HandleRewardedLoaded();
    engine::Routine RewardedRetryJob(float delay);
    void HandleUserEarnedReward(const adsdk::Reward& reward);
    void HandleOnRewardedAdClosed();
    void RewardedClosedRaised();  // the SDK's thread: moves the closed handler to the main thread
    void ShowRewarded(Action callbackEarned, Action onFailCallback);
    void InvokeRewardedFailed();

    // Queues an action on the event executor that runs only while this manager still exists.
    void RunOnMainThread(std::function<void(AdsManager&)> step);
    engine::Job StartJob(engine::Routine routine);
    bool HasUnitIds(const char* request) const;

    std::atomic<bool> isAdmobReady{false};
    std::shared_ptr<AdmobKeysConfigModel> admobConfigModel;
    std::atomic<BannerShown> currentBanner{BannerShown::None};
    Core::AppCore* appCore = nullptr;                 // injected
    AdmobKeysInitializer* keysInitializer = nullptr;  // injected
    std::unique_ptr<FallbackAdsManager> fallbackAdsManager;
    std::shared_ptr<adsdk::BannerView> bannerView;
    std::vector<engine::ScopedConnection> bannerSubscriptions;  // end before the view is destroyed
    std::shared_ptr<adsdk::InterstitialAd> interstitialAd;
    engine::ScopedConnection interstitialClosed;
    std::shared_ptr<adsdk::RewardedAd> rewardedAd;
    std::vector<engine::ScopedConnection> rewardedSubscriptions;  // those of rewardedAd
    std::atomic<bool> rewardedAdFailedToLoad{false};
    int rewardedFailures = 0;  // main thread; failed loads in a row
    engine::Job rewardedRetry;
    float waitTime = 0;
    engine::Job loadingJob;
    std::atomic<bool> rewardEarned{false};
    std::atomic<bool> isAdmobBannerShown{false};
    Action OnRewardEarned;
    Action OnAdsShown;
    Action OnRewardedFailed;
    Action OnRewardedClosedEarly;
    int interstitialRequests = 0;
    bool isPersonalizeAdsAdmob = false;
    bool isPersonalizeAdsFallback = false;
    std::string isAdmobNpa = "1";
    Clock::time_point adsLastShownTime{};
    engine::RoutineHandle startUp;
    // Requests made before the ids were set; start-up runs them (or drops them) when it takes the ids.
    std::vector<Action> waitingForIds;
    bool unitIdsTaken = false;  // start-up has taken the ids (or found none)
    bool bannerWanted = false;
    bool bannerWaitsForIds =
        false;  // a banner was asked for before the ids; a HideBanner cancels it
    std::vector<engine::Job> jobs;  // every job started, so none outlives the manager
    // Executor actions and SDK callbacks outlive a call; they check this before touching the manager.
    std::shared_ptr<AdsManager*> self;
};

}  // namespace Maroway::Ads
