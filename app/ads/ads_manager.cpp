/*
 * Drives banner, interstitial and rewarded ads from two networks and reports each outcome through
 * stored actions. Start-up reads the stored consent, waits a second, takes the ad unit ids,
 * releases the requests that waited for them and then initialises the primary SDK. Event handlers
 * set atomic flags or queue a step on the SDK's executor, so the stored actions and the ad objects
 * are handled on the main thread. Interstitials of both networks share one timestamp and one
 * pending finish action, while polling and retries run as jobs that end with the manager.
 */
#include "app/ads/ads_manager.h"

#include <charconv>
#include <utility>

#include "app/ads/admob_keys_initializer.h"
#include "app/core/app_core.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/adsdk/primary_ads.h"
#include "platform/adsdk/secondary_ads.h"

namespace Maroway::Ads {

using adsdk::EventExecutor;

namespace {

engine::PreferenceStore& Prefs() { return engine::Engine::Current().Prefs(); }

std::chrono::system_clock::time_point Now() { return engine::Engine::Current().WallClockNow(); }

// The shortest text that reads back as the same number ("4.5", "10", "0.016666666666666666").
std::string FormatNumber(double value) {
    // The shortest form of a double takes far fewer than 64 characters, so the fallback below only
    // covers an error reported by to_chars.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

// The shared pointer owns a small cell holding this manager's address, not the manager itself. The
// manager keeps the only lasting reference, so weak copies expire when it is destroyed.
AdsManager::AdsManager() : self(std::make_shared<AdsManager*>(this)) {}

AdsManager::~AdsManager() {
    // The routines work on this object's members, so none may resume once it is gone.
    for (auto& job : jobs) job.Kill();
}

// Keeps plain pointers to objects the container resolves; the manager does not own them. The later
// null checks cover use before injection.
void AdsManager::Inject(const di::Container& container) {
    appCore = &container.Resolve<Core::AppCore>();
    keysInitializer = &container.Resolve<AdmobKeysInitializer>();
}

// Queues the step with a weak handle instead of a raw pointer. A step whose turn comes after the
// manager's destruction finds the handle expired and does nothing.
void AdsManager::RunOnMainThread(std::function<void(AdsManager&)> step) {
    std::weak_ptr<AdsManager*> weak = self;
    EventExecutor::RunOnMainThread([weak, step = std::move(step)] {
        if (auto alive = weak.lock()) step(**alive);
    });
}

engine::Job AdsManager::StartJob(engine::Routine routine) {
    // Finished jobs are dropped on each start, so the list stays bounded by the running jobs
    // although polling and retries keep adding new ones.
    std::erase_if(jobs, [](const engine::Job& job) { return !job.IsRunning(); });
    engine::Job job = engine::Job::Make(std::move(routine));
    job.Start();
    jobs.push_back(job);
    return job;
}

// Guards each primary load, since the code after it dereferences admobConfigModel. The argument
// only names the request in the warning.
bool AdsManager::HasUnitIds(const char* request) const {
    if (admobConfigModel) return true;
    engine::LogWarning(std::string(request) + " request skipped: the ad unit ids are not set yet");
    return false;
}

// ---------------------------------------------------------------------------------------------
// Start-up and consent

void AdsManager::OnFirstFrame() { startUp = StartRoutine(StartUpJob()); }

engine::Routine AdsManager::StartUpJob() {
    // Created before the wait, so the secondary network can serve requests while the primary one
    // still lacks its ids. Until this line has run the pointer is null, which is why its users
    // test it.
    fallbackAdsManager = std::make_unique<FallbackAdsManager>(fallbackAdsId, fallbackAdsTestMode,
                                                              fallbackPlacements);

    engine::PreferenceStore& prefs = Prefs();
    // Anything stored but the exact consent values counts as no consent.
    if (prefs.HasKey(IsAdmobNpaKey)) {
        // The stored text is the inverse of the flag: "0" means personalised ads are allowed. A
        // stored "0" gives true and "0"; a stored "1", or something like "yes", gives false and
        // "1".
        isPersonalizeAdsAdmob = prefs.GetString(IsAdmobNpaKey) == "0";
        isAdmobNpa = isPersonalizeAdsAdmob ? "0" : "1";
    } else {
        isPersonalizeAdsAdmob = false;
        isAdmobNpa = "1";
    }
    // This key is stored the direct way round, unlike the primary one: "true" means consent, and a
    // missing key or other text means none.
    isPersonalizeAdsFallback =
        prefs.HasKey(IsFallbackAdsConsentKey) && prefs.GetString(IsFallbackAdsConsentKey) == "true";
    ChangeMetaDataPersonalizeAds(isPersonalizeAdsFallback);

    // Counting from start-up keeps interstitials back for the first 10 seconds of the session, as
    // if one had just been shown.
    adsLastShownTime = Now();

    co_await engine::WaitForSeconds{1.0f};

    // From here on a missing model means there are no ids, so later requests are refused with a
    // warning instead of being queued for a moment that will not come.
    unitIdsTaken = true;
    SetAdmobConfigModel(keysInitializer ? keysInitializer->ActualAppKeys() : nullptr);
    if (!admobConfigModel) {
        engine::LogWarning("AdsManager has no ad unit ids: primary network ads are not requested");
        RunRequestsWaitingForIds();  // drops them
    }

    std::weak_ptr<AdsManager*> weak = self;
    // Initialisation goes ahead without ids too; the loads it leads to are then turned away by
    // HasUnitIds. The callback can arrive late, hence the weak handle.
    adsdk::PrimaryAds::Initialize([weak](const adsdk::InitializationStatus& status) {
        if (auto alive = weak.lock()) (*alive)->HandleInitCompleteAction(status);
    });
}

void AdsManager::HandleInitCompleteAction(const adsdk::InitializationStatus&) {
    RunOnMainThread([](AdsManager& m) {
        // This load is queued as a further executor step, whereas the rewarded one starts within
        // this step. The ready flag is set even when missing ids stop the loads.
        m.CreateAndLoadInterstitial();
        m.CreateAndLoadRewardedAd();
        m.isAdmobReady = true;
    });
}

// Sends the same answer under both the "gdpr" and the "privacy" record, so the two cannot
// disagree.
void AdsManager::ChangeMetaDataPersonalizeAds(bool consent) {
    const std::string value = consent ? "true" : "false";
    adsdk::MetaData gdpr("gdpr");
    gdpr.Set("consent", value);
    adsdk::SecondaryAds::SetMetaData(gdpr);
    adsdk::MetaData privacy("privacy");
    privacy.Set("consent", value);
    adsdk::SecondaryAds::SetMetaData(privacy);
}

void AdsManager::SetAdmobConfigModel(std::shared_ptr<AdmobKeysConfigModel> model) {
    admobConfigModel = std::move(model);
    // A null model leaves the waiting requests queued; start-up makes a separate call to drop
    // them.
    if (admobConfigModel) RunRequestsWaitingForIds();
}

// Three cases: with ids the request runs before this call returns, before start-up has taken them
// it is queued, and after start-up found none it is dropped. An empty action is ignored, so the
// queue holds only callable ones.
void AdsManager::WhenUnitIdsSet(Action request) {
    if (!request) return;
    if (admobConfigModel) {
        request();
    } else if (!unitIdsTaken) {
        waitingForIds.push_back(std::move(request));
    } else {
        engine::LogWarning("Primary ad request skipped: the scene sets no ad unit ids");
    }
}

void AdsManager::RunRequestsWaitingForIds() {
    // Taken out first: a request may ask to wait again.
    std::vector<Action> waiting = std::move(waitingForIds);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before new requests can join it.
    waitingForIds.clear();
    const bool banner = std::exchange(bannerWaitsForIds, false);
    if (!admobConfigModel) {
        if (banner || !waiting.empty())
            engine::LogWarning("Primary ad requests skipped: the scene sets no ad unit ids");
        return;
    }
    // The banner goes first whatever the order of asking; the other requests follow in the order
    // they were queued.
    if (banner) RequestBannerAdmob();
    for (auto& request : waiting) request();
}

bool AdsManager::NeedShowConsentPage() const {
    const engine::PreferenceStore& prefs = Prefs();
    // Only the presence of the keys counts. An unreadable stored value is treated as no consent
    // elsewhere, but does not bring the page back.
    return !(prefs.HasKey(IsAdmobNpaKey) && prefs.HasKey(IsFallbackAdsConsentKey));
}

// Updates the text that CreateAdRequest sends and the stored copy together. The flag read at
// start-up keeps its value, and ads already requested keep the consent they were requested with.
void AdsManager::SetIsPersonalizeAdsAdmob(bool value) {
    isAdmobNpa = value ? "0" : "1";
    Prefs().SetString(IsAdmobNpaKey, isAdmobNpa);
}

void AdsManager::SetIsPersonalizeAdsFallback(bool value) {
    Prefs().SetString(IsFallbackAdsConsentKey, value ? "true" : "false");
    ChangeMetaDataPersonalizeAds(value);
}

// Reads the store rather than the start-up flag, so an answer changed during the session shows at
// once.
bool AdsManager::StoredPersonalizeAdsAdmob() const {
    const engine::PreferenceStore& prefs = Prefs();
    return prefs.HasKey(IsAdmobNpaKey) && prefs.GetString(IsAdmobNpaKey) == "0";
}

bool AdsManager::StoredPersonalizeAdsFallback() const {
    const engine::PreferenceStore& prefs = Prefs();
    return prefs.HasKey(IsFallbackAdsConsentKey) &&
           prefs.GetString(IsFallbackAdsConsentKey) == "true";
}

adsdk::AdRequest AdsManager::CreateAdRequest() const {
    adsdk::AdRequest request;
    request.AddExtra("npa", isAdmobNpa);
    return request;
}

// ---------------------------------------------------------------------------------------------
// Banner

void AdsManager::ShowBanner() {
    bannerWanted = true;
    switch (CurrentBanner()) {
        case BannerShown::AdMob:
            if (bannerView) {
                // Show is called only on a hidden view; the flag makes repeated calls harmless.
                if (!isAdmobBannerShown) {
                    isAdmobBannerShown = true;
                    bannerView->Show();
                }
            } else {
                RunOnMainThread([](AdsManager& m) { m.RequestBannerAdmob(); });
            }
            break;
        case BannerShown::None:
            // None also covers a view that is still loading or has failed. RequestBannerAdmob
            // destroys such a view and starts a fresh load.
            RunOnMainThread([](AdsManager& m) { m.RequestBannerAdmob(); });
            break;
        case BannerShown::FallbackAds:
            if (fallbackAdsManager)
                fallbackAdsManager->ShowBanner();
            else
                engine::LogWarning(
                    "Secondary banner request skipped: the ad networks have not started yet");
            break;
    }
}

// A loaded primary banner is only hidden, so ShowBanner can bring it back without a new request.
// In state None a view may still be loading, and it is destroyed so that it cannot appear later.
// Clearing bannerWaitsForIds cancels a request that has not reached the SDK yet.
void AdsManager::HideBanner() {
    bannerWanted = false;
    bannerWaitsForIds = false;
    switch (CurrentBanner()) {
        case BannerShown::AdMob:
            if (bannerView && isAdmobBannerShown) {
                isAdmobBannerShown = false;
                bannerView->Hide();
            }
            break;
        case BannerShown::None: CheckBannerAndUnsubscribe(); break;
        case BannerShown::FallbackAds:
            if (fallbackAdsManager) fallbackAdsManager->HideBanner();
            break;
    }
}

void AdsManager::RequestBannerAdmob() {
    if (!admobConfigModel && !unitIdsTaken) {
        // Asked for before start-up took the ids (a short popupDelay): requested when it does.
        bannerWaitsForIds = true;
        engine::LogInfo("Banner request waits for the ad unit ids");
        return;
    }
    if (!HasUnitIds("Banner")) return;
    const std::string unitId = admobConfigModel->BannerId;
    // Removes the previous view first, so the manager holds at most one and its old listeners
    // cannot change the state of the new one.
    CheckBannerAndUnsubscribe();
    bannerView = std::make_shared<adsdk::BannerView>(unitId, adsdk::AdSize::Banner,
                                                     adsdk::AdPosition::Bottom);
    // The listeners are connected before LoadAd, so no result of the load can be missed.
    bannerSubscriptions.emplace_back(
        bannerView->OnBannerAdLoaded.AddListener(this, &AdsManager::HandleOnBannerLoaded));
    bannerSubscriptions.emplace_back(
        bannerView->OnBannerAdClosed.AddListener(this, &AdsManager::HandleOnBannerClosed));
    bannerSubscriptions.emplace_back(
        bannerView->OnBannerAdLoadFailed.AddListener(this, &AdsManager::HandleOnBannerFailed));
    bannerView->LoadAd(CreateAdRequest());
}

void AdsManager::CheckBannerAndUnsubscribe() {
    if (!bannerView) return;
    // Disconnecting comes first, so events raised while the view is destroyed no longer reach the
    // handlers. Without a view the method returns early and leaves the current banner state as it
    // is.
    bannerSubscriptions.clear();
    SetCurrentBanner(BannerShown::None);
    bannerView->Destroy();
    bannerView.reset();
}

void AdsManager::HandleOnBannerLoaded() {
    SetCurrentBanner(BannerShown::AdMob);
    isAdmobBannerShown = true;  // the SDK displays a banner as soon as it has loaded
}

void AdsManager::HandleOnBannerFailed(const adsdk::AdError&) {
    // Only the state changes here, as this may run on the SDK's thread. The failed view stays
    // until the next request or HideBanner disposes of it.
    SetCurrentBanner(BannerShown::None);
}

void AdsManager::HandleOnBannerClosed() { SetCurrentBanner(BannerShown::None); }

// ---------------------------------------------------------------------------------------------
// Interstitial

bool AdsManager::CheckTimeDelay() {
    using Seconds = std::chrono::duration<double>;
    engine::LogInfo("CTD: " + FormatNumber(Seconds(Now() - adsLastShownTime).count()));
    // The limit is inclusive: 9.9 seconds after the last interstitial gives false, 10.0 gives
    // true. The check does not move the timestamp; callers do that when they go on.
    return Seconds(Now() - adsLastShownTime).count() >= InterstitialInterval;
}

void AdsManager::InvokeAdsShown() {
    // Taken out before it runs, so an action that makes a new request keeps that request's action.
    Action action = std::move(OnAdsShown);
    OnAdsShown = nullptr;
    if (action) action();
}

bool AdsManager::IsInterstitialLoaded() const {
    return interstitialAd && interstitialAd->IsLoaded();
}

void AdsManager::CreateAndLoadInterstitial() {
    RunOnMainThread([](AdsManager& m) { m.CreateAndLoadInterstitialAd(); });
}

void AdsManager::CreateAndLoadInterstitialAd() {
    if (interstitialAd) {
        // Ends the connection before Destroy, so disposing of the ad is not taken for the user
        // closing it.
        interstitialClosed.Reset();
        interstitialAd->Destroy();
        interstitialAd.reset();
        return;
    }
    if (!HasUnitIds("Interstitial")) return;
    interstitialAd = std::make_shared<adsdk::InterstitialAd>(admobConfigModel->InterstitialAdId);
    interstitialClosed =
        interstitialAd->OnAdClosed.AddListener(this, &AdsManager::InterstitialClosedRaised);
    interstitialAd->LoadAd(CreateAdRequest());
}

void AdsManager::InterstitialClosedRaised() {
    RunOnMainThread([](AdsManager& m) { m.HandleOnInterstitialAdClosed(); });
}

void AdsManager::HandleOnInterstitialAdClosed() {
    InvokeAdsShown();
    CreateAndLoadInterstitialAd();
}

// Settles the pending finish action in every branch. If the last interstitial was 4 seconds ago
// the action runs at once and a loaded ad is kept for later. If the interval has passed, a loaded
// primary ad is shown and the action waits for its close event; otherwise the secondary network is
// tried.
void AdsManager::ShowAdmobInterstitial(Action onFinish) {
    ++interstitialRequests;
    if (onFinish) OnAdsShown = std::move(onFinish);
    const bool intervalPassed = CheckTimeDelay();

    if (IsInterstitialLoaded()) {
        if (intervalPassed) {
            // Stamped before the queued step runs, so a second call made in between already fails
            // the interval check.
            adsLastShownTime = Now();
            // The captured pointer keeps the ad object alive until the step runs, even if the
            // manager has let go of it by then.
            RunOnMainThread([ad = interstitialAd](AdsManager& m) {
                // Disposed of in the meantime: nothing will close, so the navigation goes on now.
                if (ad->IsLoaded())
                    ad->Show();
                else
                    m.InvokeAdsShown();
            });
        } else {
            InvokeAdsShown();
        }
        return;
    }

    if (!intervalPassed) {
        InvokeAdsShown();
        return;
    }

    // The interval restarts here even when the secondary network has nothing to show, so repeated
    // calls reach this point at most once in 10 seconds.
    adsLastShownTime = Now();
    CreateAndLoadInterstitial();

    const std::string& placement = fallbackPlacements.interstitial;
    if (fallbackAdsManager && fallbackAdsManager->IsVideoAdReady(placement))
        fallbackAdsManager->ShowFallbackAd(
            placement, [this](adsdk::ShowCompletionState) { InvokeAdsShown(); });
    else
        InvokeAdsShown();
}

// The load routines use appCore unchecked and rely on the guard here. A first run enters them even
// offline and ends by timeout; a later offline run only calls onFinish and leaves the pending
// action alone.
void AdsManager::LoadAdmobInterstitial(bool withShow, Action onFinish) {
    if (!appCore) {
        engine::LogError("AdsManager has no AppCore: the interstitial is not loaded");
        if (onFinish) onFinish();
        return;
    }
    if (appCore->IsInternetConnected() || appCore->IsFirstAdRun()) {
        loadingJob = StartJob(LoadInterstitialsAdmob(withShow, std::move(onFinish)));
    } else if (onFinish) {
        onFinish();
    }
}

// Later runs decide at once: show the loaded ad, finish, or pass on to the secondary network. The
// first run polls every 0.1 seconds until an ad is loaded or popupDelay is used up.
engine::Routine AdsManager::LoadInterstitialsAdmob(bool withShow, Action onFinish) {
    if (onFinish) OnAdsShown = std::move(onFinish);

    if (!appCore->IsFirstAdRun()) {
        if (IsInterstitialLoaded()) {
            if (withShow && CheckTimeDelay())
                ShowAdmobInterstitial();
            else
                InvokeAdsShown();
        } else {
            loadingJob = StartJob(LoadInterstitialsFallback(withShow));
        }
        co_return;
    }

    waitTime = 0;
    const float delay = 0.1f;
    for (;;) {
        if (IsInterstitialLoaded()) {
            appCore->SetIsFirstAdRun(false);
            if (withShow && CheckTimeDelay())
                ShowAdmobInterstitial();
            else
                InvokeAdsShown();
            co_return;
        }
        waitTime += delay;  // 32-bit: thirty steps of 0.1 stay just below 3
        // The limit is tested before each wait. With popupDelay at 3 the sum passes it on the
        // thirty-first step, after thirty waits of 0.1 seconds.
        if (waitTime >= popupDelay) {
            if (loadingJob) loadingJob.Kill();
            // The first-run flag is still set at this point, so the secondary routine polls as
            // well and restarts waitTime from 0. With popupDelay at 3 the whole first run can take
            // about 6 seconds.
            loadingJob = StartJob(LoadInterstitialsFallback(true));
            co_return;
        }
        co_await engine::WaitForSeconds{delay};
    }
}

engine::Routine AdsManager::LoadInterstitialsFallback(bool withShow) {
    waitTime = 0;
    const float delay = 0.1f;
    const std::string placement = fallbackPlacements.interstitial;
    // Both captures stay valid across the waits, since placement lives in the routine's frame. The
    // adapter is tested on each poll because start-up may create it only after polling has begun.
    auto ready = [this, &placement] {
        return fallbackAdsManager && fallbackAdsManager->IsVideoAdReady(placement);
    };

    if (!appCore->IsFirstAdRun()) {
        if (ready() && withShow && CheckTimeDelay()) {
            adsLastShownTime = Now();
            fallbackAdsManager->ShowFallbackAd(
                placement, [this](adsdk::ShowCompletionState) { InvokeAdsShown(); });
        } else {
            InvokeAdsShown();
        }
        co_return;
    }

    for (;;) {
        if (ready()) {  // first run: nothing is shown, whatever withShow says
            InvokeAdsShown();
            appCore->SetIsFirstAdRun(false);
            co_return;
        }
        waitTime += delay;
        if (waitTime >= popupDelay) {
            // Giving up also ends the first run, so the next load takes the branch that decides at
            // once.
            appCore->SetIsFirstAdRun(false);
            InvokeAdsShown();
            waitTime = 0;
            co_return;
        }
        co_await engine::WaitForSeconds{delay};
    }
}

// ---------------------------------------------------------------------------------------------
// Rewarded

bool AdsManager::IsRewardedAdLoaded() const {
    // The failure flag is raised on the SDK's thread before the retry is queued, so a failed ad is
    // refused even before the main thread has dealt with it.
    return rewardedAd && rewardedAd->IsLoaded() && !rewardedAdFailedToLoad;
}

void AdsManager::CreateAndLoadRewardedAd() {
    rewardedAdFailedToLoad = false;
    if (!HasUnitIds("Rewarded")) return;
    // The ad this one replaces stops reaching the manager before the new one is wired.
    rewardedSubscriptions.clear();
    rewardedAd = std::make_shared<adsdk::RewardedAd>(admobConfigModel->RewardedAdId);
    rewardedSubscriptions.emplace_back(
        rewardedAd->OnUserEarnedReward.AddListener(this, &AdsManager::HandleUserEarnedReward));
    rewardedSubscriptions.emplace_back(
        rewardedAd->OnAdClosed.AddListener(this, &AdsManager::RewardedClosedRaised));
    rewardedSubscriptions.emplace_back(
        rewardedAd->OnAdFailedToLoad.AddListener(this, &AdsManager::HandleRewardedFailedToLoad));
    rewardedSubscriptions.emplace_back(
        rewardedAd->OnAdLoaded.AddListener(this, &AdsManager::HandleRewardedLoaded));
    rewardedAd->LoadAd(CreateAdRequest());
}

void AdsManager::HandleRewardedFailedToLoad(const adsdk::AdError&) {
    rewardedAdFailedToLoad = true;
    RunOnMainThread([](AdsManager& m) { m.RetryRewardedLoad(); });
}

void AdsManager::HandleRewardedLoaded() {
    // The counter is a plain int shared with RetryRewardedLoad, so it is reset on the main thread
    // rather than here.
    RunOnMainThread([](AdsManager& m) { m.rewardedFailures = 0; });
}

void AdsManager::RetryRewardedLoad() {
    ++rewardedFailures;
    // One waiting retry: a failure of a load made meanwhile (after a show) replaces it.
    if (rewardedRetry) rewardedRetry.Kill();
    rewardedRetry = StartJob(RewardedRetryJob(FallbackAdsManager::DelayAfter(rewardedFailures)));
}

engine::Routine AdsManager::RewardedRetryJob(float delay) {
    co_await engine::WaitForSeconds{delay};
    // Only the routine's wait separates a failure from the next attempt; a further failure comes
    // back through HandleRewardedFailedToLoad and schedules another job.
    CreateAndLoadRewardedAd();
}

// Only notes the reward. The caller's action runs when the ad closes, so it does not run while the
// ad still covers the screen.
void AdsManager::HandleUserEarnedReward(const adsdk::Reward&) { rewardEarned = true; }

void AdsManager::RewardedClosedRaised() {
    RunOnMainThread([](AdsManager& m) { m.HandleOnRewardedAdClosed(); });
}

void AdsManager::HandleOnRewardedAdClosed() {
    // Taken out whatever the outcome, so an action meant for this ad cannot run for a later one.
    Action early = std::exchange(OnRewardedClosedEarly, nullptr);
    if (rewardEarned && OnRewardEarned)
        OnRewardEarned();
    else if (!rewardEarned && early)
        early();
    // Cleared after the decision, so the next ad starts out unearned. A reward noted for this ad
    // would otherwise pay out again when the next one is closed early.
    rewardEarned = false;
    InvokeAdsShown();
    RunOnMainThread([](AdsManager& m) { m.CreateAndLoadRewardedAd(); });
}

void AdsManager::InvokeRewardedFailed() {
    Action action = std::move(OnRewardedFailed);
    OnRewardedFailed = nullptr;
    if (action) action();
}

void AdsManager::ShowRewarded(Action callbackEarned, Action onFailCallback) {
    // An empty failure callback keeps the stored one, which is how ShowRewardedAdsCombined passes
    // null after storing its own. The earned action is replaced on every call.
    if (onFailCallback) OnRewardedFailed = std::move(onFailCallback);
    OnRewardEarned = std::move(callbackEarned);
    if (!rewardedAd || !rewardedAd->IsLoaded()) {
        InvokeRewardedFailed();
        return;
    }
    RunOnMainThread([ad = rewardedAd](AdsManager& m) {
        // Gone stale in the meantime: nothing will close, so report the failure now.
        if (ad->IsLoaded())
            ad->Show();
        else
            m.InvokeRewardedFailed();
    });
}

void AdsManager::ShowRewardedAdsCombined(Action onResultCallback, Action onFailCallback,
                                         Action onClosedEarly) {
    if (onFailCallback) OnRewardedFailed = std::move(onFailCallback);
    // Drops an action left from an earlier request; it is set again only on the primary path, as
    // the secondary one reports an early close as a failure.
    OnRewardedClosedEarly = nullptr;

    if (IsRewardedAdLoaded()) {
        OnRewardedClosedEarly = std::move(onClosedEarly);
        ShowRewarded(
            [onResultCallback] {
                if (onResultCallback) onResultCallback();
            },
            nullptr);
        return;
    }

    const std::string& placement = fallbackPlacements.rewarded;
    if (fallbackAdsManager && fallbackAdsManager->IsVideoAdReady(placement)) {
        fallbackAdsManager->ShowFallbackAd(
            placement, [this, onResultCallback](adsdk::ShowCompletionState state) {
                // Only Completed counts as earned; any other state ends in the stored failure
                // action.
                if (state == adsdk::ShowCompletionState::Completed) {
                    if (onResultCallback) onResultCallback();
                } else {
                    InvokeRewardedFailed();
                }
            });
        return;
    }

    InvokeRewardedFailed();
}

}  // namespace Maroway::Ads
