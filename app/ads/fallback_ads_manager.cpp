/*
 * Loads the secondary network's interstitial and rewarded placements and passes shows to its SDK,
 * which reports back to this object as its listener. The first loads are asked for one second
 * after construction; later ones follow a completed show or a failed load, with growing delays
 * after repeated failures. One flag, isAdsReady, stands for both placements, and the callback of
 * the current show sits in one slot that RunShowCallback empties before calling it. Banners take a
 * separate path: they are loaded on request and shown when the load succeeds.
 */
#include "app/ads/fallback_ads_manager.h"

#include "engine/log.h"

using adsdk::SecondaryAds;
using adsdk::SecondaryBanner;
using adsdk::ShowCompletionState;

FallbackAdsManager::FallbackAdsManager(const std::string& androidAdsID, bool isTestMode,
                                       FallbackPlacementIds ids)
    : placements(std::move(ids)), self(std::make_shared<FallbackAdsManager*>(this)) {
    SecondaryAds::Initialize(androidAdsID, isTestMode, this);
    loadJob = engine::Job::Make(LoadAdJob(1.0f));
    loadJob.Start();
}

FallbackAdsManager::~FallbackAdsManager() {
    // The first load and the two retries resume on this object, so all three routines have to be
    // stopped.
    loadJob.Kill();
    interstitialRetry.job.Kill();
    rewardedRetry.job.Kill();
}

engine::Routine FallbackAdsManager::LoadAdJob(float delay) {
    co_await engine::WaitForSeconds{delay};
    // Asked whether or not initialisation has completed; the SDK holds them until it has.
    SecondaryAds::Load(placements.interstitial, this);
    SecondaryAds::Load(placements.rewarded, this);
}

bool FallbackAdsManager::IsVideoAdReady(const std::string&) const {
    return SecondaryAds::IsInitialized() && isAdsReady;
}

void FallbackAdsManager::ShowFallbackAd(const std::string& type, ShowCallback callback) {
    // Stored before Show is called, so an answer that comes at once finds its callback.
    showAdsCallback = std::move(callback);
    if (isAdsReady) {
        SecondaryAds::Show(type, this);
        return;
    }
    RunShowCallback(ShowCompletionState::Completed);
}

void FallbackAdsManager::RunShowCallback(ShowCompletionState state) {
    // Taken out before it runs, so a callback that starts another show keeps that show's callback.
    ShowCallback callback = std::move(showAdsCallback);
    showAdsCallback = nullptr;
    if (callback) callback(state);
}

void FallbackAdsManager::OnInitializationComplete() {}

void FallbackAdsManager::OnInitializationFailed(adsdk::InitializationError, const std::string&) {}

void FallbackAdsManager::OnAdLoaded(const std::string& placementId) {
    isAdsReady = true;
    // RetryOf treats every id but the interstitial's as the rewarded one, so other ids are kept
    // out here; a success makes the next failure retry without delay again.
    if (placementId == placements.interstitial || placementId == placements.rewarded)
        RetryOf(placementId).failures = 0;
}

FallbackAdsManager::Retry& FallbackAdsManager::RetryOf(const std::string& placementId) {
    return placementId == placements.interstitial ? interstitialRetry : rewardedRetry;
}

float FallbackAdsManager::DelayAfter(int failures) {
    if (failures <= 1) return 0;
    // The second failure in a row waits FirstRetryBackoff, the third twice that and the fourth
    // four times that, up to MaxRetryBackoff. The loop stops at the maximum, so a high count
    // cannot make the delay overflow.
    float delay = FirstRetryBackoff;
    for (int i = 2; i < failures && delay < MaxRetryBackoff; ++i) delay *= 2;
    return delay < MaxRetryBackoff ? delay : MaxRetryBackoff;
}

void FallbackAdsManager::OnAdFailedToLoad(const std::string& placementId, adsdk::LoadError,
                                          const std::string&) {
    // Only the two ad placements are kept loaded; each retry waits for the SDK's asynchronous answer.
    if (placementId != placements.interstitial && placementId != placements.rewarded) return;
    Retry& retry = RetryOf(placementId);
    ++retry.failures;
    const float delay = DelayAfter(retry.failures);
    // A first failure is retried immediately; only from the second in a row does a waiting job
    // take over.
    if (delay <= 0) {
        SecondaryAds::Load(placementId, this);
        return;
    }
    // One waiting retry per placement: a failure of a load made meanwhile (after a show) replaces it.
    retry.job.Kill();
    retry.job = engine::Job::Make(RetryLoadJob(placementId, delay));
    retry.job.Start();
}

// The id is taken by value because the routine uses it after the wait, when the caller's string
// may be gone.
engine::Routine FallbackAdsManager::RetryLoadJob(std::string placementId, float delay) {
    co_await engine::WaitForSeconds{delay};
    SecondaryAds::Load(placementId, this);
}

void FallbackAdsManager::OnShowFailure(const std::string&, adsdk::ShowError, const std::string&) {
    RunShowCallback(ShowCompletionState::Completed);
    isAdsReady = false;
}

void FallbackAdsManager::OnShowStart(const std::string&) {}

void FallbackAdsManager::OnShowClick(const std::string&) {}

void FallbackAdsManager::OnShowComplete(const std::string& placementId, ShowCompletionState state) {
    // This relies on the SDK answering later: an answer given inside this call would be undone
    // when isAdsReady is cleared below.
    SecondaryAds::Load(placementId, this);
    RunShowCallback(state);
    isAdsReady = false;
}

// Only starts a load; the banner appears when the load callback reaches OnLoadBannerSuccess. A
// failed load is logged and not retried.
void FallbackAdsManager::ShowBanner() {
    SecondaryBanner::SetPosition(adsdk::BannerPosition::BottomCenter);
    std::weak_ptr<FallbackAdsManager*> weak = self;
    adsdk::BannerLoadOptions options;
    options.loadCallback = [weak] {
        if (auto alive = weak.lock()) (*alive)->OnLoadBannerSuccess();
    };
    options.errorCallback = [weak](const std::string& message) {
        if (auto alive = weak.lock()) (*alive)->OnLoadBannerFail(message);
    };
    SecondaryBanner::Load(placements.banner, std::move(options));
}

void FallbackAdsManager::OnLoadBannerSuccess() {
    SecondaryBanner::Show(placements.banner, adsdk::BannerOptions{[] {}, [] {}});
}

void FallbackAdsManager::OnLoadBannerFail(const std::string& message) {
    engine::LogWarning("->>>> OnLoadBannerFail reason : " + message);
}

void FallbackAdsManager::HideBanner() { SecondaryBanner::Hide(false); }
