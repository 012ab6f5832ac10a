/*
 * Plays the primary ad network for banners, interstitials, rewarded ads and native ad loaders.
 * Each of these objects owns a shared State, and queued callbacks hold it only weakly, so an
 * answer that arrives after its object has gone finds nothing to act on. A load is recorded, waits
 * for initialisation and the runtime's answer, updates the State and then raises its event through
 * RaiseOnOwner. Full-screen ads go on screen through the runtime's BeginShow, which receives the
 * callback that raises the closing events.
 */
#include "platform/adsdk/primary_ads.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "platform/adsdk/runtime.h"

namespace adsdk {

using detail::Runtime;

namespace {

constexpr Network Primary = Network::Primary;

const AdError InvalidUnit{1, "Invalid ad unit id"};
const AdError NoFill{3, "No fill"};
// Shares code 1 with InvalidUnit, so only the message tells the two apart.
const AdError NotNative{1, "The loader was built for no ad format"};

// Raises an event of the state's owner on the network's thread, unless the owner is gone or the
// ad was destroyed in the meantime. Reading the state and calling the owner there is safe because
// RaiseOnWorker waits: the main thread, the only other one to touch them, is parked until the
// handler has returned, and the worker's hand-over lock orders both sides.
template <class State, class Fn> void RaiseOnOwner(const std::weak_ptr<State>& weak, Fn fn) {
    Runtime::Get().primary.RaiseOnWorker([weak, fn] {
        // The locked pointer keeps the State alive until the handler has returned.
        auto state = weak.lock();
        if (state && state->owner && !state->destroyed) fn(*state->owner);
    });
}

// The answer to a load: after initialisation and the profile's latency, unless a newer load or a
// Destroy came first.
template <class State, class Answer>
void ScheduleLoad(const std::shared_ptr<State>& state, Answer answer) {
    // Each load takes the next number. If a second load raises generation from 1 to 2 before the
    // first is answered, the first answer compares 2 with its own 1 and is dropped. Destroy leaves
    // the number alone and is caught by the destroyed flag instead.
    const std::uint64_t generation = ++state->generation;
    std::weak_ptr<State> weak = state;
    Runtime::Get().primary.WhenInitialized([weak, generation, answer] {
        Runtime::Get().primary.ScheduleLoadAnswer([weak, generation, answer](bool filled) {
            auto s = weak.lock();
            if (!s || s->destroyed || s->generation != generation) return;
            // An empty unit id turns even a filled answer into a failure, which FailureFor then
            // reports as InvalidUnit.
            answer(s, filled && !s->unit.empty());
        });
    });
}

// Callers run this before they look at the destroyed flag, so a load on a destroyed ad is still
// recorded and observed although it gets no answer.
template <class State> void BeginLoad(State& state, const char* kind, const AdRequest& request) {
    Runtime& rt = Runtime::Get();
    rt.Record(Primary, kind, state.unit, request.extras);
    rt.Observe(Primary, kind, "load", state.unit, request.extras);
}

const AdError& FailureFor(const std::string& unit) { return unit.empty() ? InvalidUnit : NoFill; }

}  // namespace

// ---------------------------------------------------------------------------------------------

void PrimaryAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    Runtime& rt = Runtime::Get();
    rt.engine.Observe("ad", "primary init");
    rt.primary.Initialize([onComplete = std::move(onComplete)] {
        Runtime& r = Runtime::Get();
        r.engine.Observe("ad", "primary initialized");
        // The completion handler is optional. When there is one, it runs on the network's thread
        // like the ad events, not in this callback.
        if (onComplete)
            r.primary.RaiseOnWorker([onComplete] { onComplete(InitializationStatus{}); });
    });
}

bool PrimaryAds::IsInitialized() {
    // Goes through Existing and not Get, because there may be no runtime yet; that case counts as
    // not initialised.
    Runtime* rt = Runtime::Existing();
    return rt && rt->primary.IsInitialized();
}

void EventExecutor::RunOnMainThread(std::function<void()> action) {
    // An empty action is dropped here, so it never reaches the executor's queue.
    if (!action) return;
    // The executor runs from the runtime's frame hook; make sure it exists (main thread only) before
    // queueing, since making a fresh runtime drops what a previous engine left queued.
    if (!detail::EventWorker::OnWorkerThread() && engine::Engine::CurrentOrNull()) Runtime::Get();
    detail::EnqueueExecutorAction(std::move(action));
}

// ---------------------------------------------------------------------------------------------
// Banner view

struct BannerView::State {
    // Back pointer to the view, cleared by its destructor; RaiseOnOwner raises nothing once it is
    // null.
    BannerView* owner = nullptr;
    std::string unit;
    AdPosition position;
    // Set by the first filled load and not cleared afterwards, so a failed reload leaves a banner
    // that can still be shown.
    bool loaded = false;
    // Changes together with the entry in the runtime's primaryBannersShown; change it through
    // SetDisplayed to keep the two in step.
    bool displayed = false;
    bool destroyed = false;
    std::uint64_t generation = 0;
};

namespace {
void SetDisplayed(const std::shared_ptr<BannerView::State>& state, bool displayed) {
    // Only a real change is observed: a reload that fills while the banner is on screen does not
    // report "shown" again.
    if (state->displayed == displayed) return;
    Runtime& rt = Runtime::Get();
    state->displayed = displayed;
    if (displayed) {
        std::weak_ptr<BannerView::State> weak = state;
        // The key is the State's raw address, so the entry has to be erased before the State is
        // freed; Hide, Destroy and the destructor each do that. The callback holds the State
        // weakly, so the entry does not keep it alive.
        rt.primaryBannersShown[state.get()] = [weak] {
            Runtime::Get().primary.Schedule(0, [weak] {
                // Checked again here because the banner may be destroyed between the scheduling
                // and this call.
                auto s = weak.lock();
                if (!s || s->destroyed) return;
                Runtime::Get().Observe(Primary, "banner", "closed", s->unit);
                RaiseOnOwner(weak, [](BannerView& view) { view.OnBannerAdClosed.Invoke(); });
            });
        };
    } else {
        rt.primaryBannersShown.erase(state.get());
    }
    rt.Observe(Primary, "banner", displayed ? "shown" : "hidden", state->unit);
}
}  // namespace

BannerView::BannerView(std::string unitId, AdSize, AdPosition position)
    : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->unit = std::move(unitId);
    state_->position = position;
}

BannerView::~BannerView() {
    // An owner that lets go of its banner takes it off the screen. Quietly: an owner lets go without
    // Destroy mostly while the scene is torn down, when nothing may be reported any more.
    if (!state_->destroyed && state_->displayed)
        if (Runtime* rt = Runtime::Existing()) rt->primaryBannersShown.erase(state_.get());
    // Releasing state_ makes later weak locks fail. These two marks are for a callback that holds
    // the State locked at this moment.
    state_->owner = nullptr;
    state_->destroyed = true;
}

void BannerView::LoadAd(const AdRequest& request) {
    BeginLoad(*state_, "banner", request);
    if (state_->destroyed) {
        engine::LogWarning("Banner view loaded after it was destroyed: " + state_->unit);
        return;
    }
    // The answer runs only if this is still the latest load and the view was not destroyed.
    ScheduleLoad(state_, [](const std::shared_ptr<State>& s, bool filled) {
        std::weak_ptr<State> weak = s;
        if (filled) {
            s->loaded = true;
            Runtime::Get().Observe(Primary, "banner", "loaded", s->unit);
            SetDisplayed(s, true);  // a banner shows as soon as it has loaded
            // Raised after SetDisplayed so that a handler may call Hide. Were the event raised
            // first, Hide would find displayed still false and do nothing, and the banner would
            // then appear after all.
            RaiseOnOwner(weak, [](BannerView& view) { view.OnBannerAdLoaded.Invoke(); });
        } else {
            Runtime::Get().Observe(Primary, "banner", "failed", s->unit);
            const AdError error = FailureFor(s->unit);
            RaiseOnOwner(weak,
                         [error](BannerView& view) { view.OnBannerAdLoadFailed.Invoke(error); });
        }
    });
}

void BannerView::Show() {
    if (state_->destroyed || !state_->loaded) return;  // shows by itself once loaded
    SetDisplayed(state_, true);
}

// Before a load has filled there is nothing to hide, and the banner still appears when the answer
// comes. After that, loaded stays true, so Show can bring the banner back without a new load.
void BannerView::Hide() {
    if (state_->destroyed) return;
    SetDisplayed(state_, false);
}

void BannerView::Destroy() {
    if (state_->destroyed) return;
    // Hiding first takes the banner out of the runtime's table and puts "hidden" before
    // "destroyed" in the observed events. A banner that was not displayed reports "destroyed"
    // alone.
    SetDisplayed(state_, false);
    state_->destroyed = true;
    Runtime::Get().Observe(Primary, "banner", "destroyed", state_->unit);
}

const std::string& BannerView::UnitId() const { return state_->unit; }

// ---------------------------------------------------------------------------------------------
// Interstitial and rewarded ads

struct InterstitialAd::State {
    InterstitialAd* owner = nullptr;
    std::string unit;
    // True from a filled answer until the next load, a successful Show or Destroy.
    bool loaded = false;
    bool destroyed = false;
    std::uint64_t generation = 0;
};

// LoadFullScreen and ShowFullScreen reach these fields through Ad::State, so their names must
// match those in InterstitialAd::State.
struct RewardedAd::State {
    RewardedAd* owner = nullptr;
    std::string unit;
    bool loaded = false;
    bool destroyed = false;
    std::uint64_t generation = 0;
};

namespace {

template <class Ad>
void LoadFullScreen(const std::shared_ptr<typename Ad::State>& state, const char* kind,
                    const AdRequest& request) {
    BeginLoad(*state, kind, request);
    if (state->destroyed) {
        engine::LogWarning(std::string("Ad loaded after it was destroyed: ") + kind + " " +
                           state->unit);
        return;
    }
    // A new load gives up the ad already in hand: IsLoaded is false from here until the answer,
    // and stays false if that fails.
    state->loaded = false;
    ScheduleLoad(state, [kind](const std::shared_ptr<typename Ad::State>& s, bool filled) {
        std::weak_ptr<typename Ad::State> weak = s;
        // Set before the event, so a handler of OnAdLoaded can call Show straight away.
        s->loaded = filled;
        Runtime::Get().Observe(Primary, kind, filled ? "loaded" : "failed", s->unit);
        if (filled) {
            RaiseOnOwner(weak, [](Ad& ad) { ad.OnAdLoaded.Invoke(); });
        } else {
            const AdError error = FailureFor(s->unit);
            RaiseOnOwner(weak, [error](Ad& ad) { ad.OnAdFailedToLoad.Invoke(error); });
        }
    });
}

// Puts the ad on screen until the user ends it; `ended` raises the closing events.
template <class Ad, class Ended>
void ShowFullScreen(const std::shared_ptr<typename Ad::State>& state, const char* kind,
                    Ended ended) {
    // A second Show after a successful one also ends here, since the first cleared loaded.
    if (state->destroyed || !state->loaded) {
        engine::LogWarning(std::string("Ad shown before it loaded: ") + kind + " " + state->unit);
        return;
    }
    std::weak_ptr<typename Ad::State> weak = state;
    Runtime& rt = Runtime::Get();
    detail::Showing showing{Primary, kind, state->unit,
                            [weak, ended](bool watched) { ended(weak, watched); }};
    // When the runtime refuses the showing, loaded is left true and the same ad can be shown
    // later.
    if (!rt.BeginShow(std::move(showing))) return;
    state->loaded = false;  // an ad shows once
    rt.primary.Schedule(0, [weak] { RaiseOnOwner(weak, [](Ad& ad) { ad.OnAdOpening.Invoke(); }); });
}

}  // namespace

InterstitialAd::InterstitialAd(std::string unitId) : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->unit = std::move(unitId);
}

InterstitialAd::~InterstitialAd() {
    state_->owner = nullptr;
    state_->destroyed = true;
}

void InterstitialAd::LoadAd(const AdRequest& request) {
    LoadFullScreen<InterstitialAd>(state_, "interstitial", request);
}

bool InterstitialAd::IsLoaded() const { return state_->loaded && !state_->destroyed; }

void InterstitialAd::Show() {
    ShowFullScreen<InterstitialAd>(
        state_, "interstitial", [](const std::weak_ptr<State>& weak, bool) {
            Runtime& rt = Runtime::Get();
            auto s = weak.lock();
            // The close is observed even if the ad object has gone while on screen; its unit is
            // then reported as an empty string.
            rt.Observe(Primary, "interstitial", "close", s ? s->unit : std::string());
            rt.primary.Schedule(0, [weak] {
                RaiseOnOwner(weak, [](InterstitialAd& ad) { ad.OnAdClosed.Invoke(); });
            });
        });
}

// Destroying an ad that is on screen does not take it off here. Its close is still observed when
// it ends, but RaiseOnOwner then withholds OnAdClosed.
void InterstitialAd::Destroy() {
    state_->destroyed = true;
    state_->loaded = false;
}

const std::string& InterstitialAd::UnitId() const { return state_->unit; }

RewardedAd::RewardedAd(std::string unitId) : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->unit = std::move(unitId);
}

RewardedAd::~RewardedAd() {
    state_->owner = nullptr;
    state_->destroyed = true;
}

void RewardedAd::LoadAd(const AdRequest& request) {
    LoadFullScreen<RewardedAd>(state_, "rewarded", request);
}

bool RewardedAd::IsLoaded() const { return state_->loaded && !state_->destroyed; }

void RewardedAd::Show() {
    ShowFullScreen<RewardedAd>(
        state_, "rewarded", [](const std::weak_ptr<State>& weak, bool watched) {
            Runtime& rt = Runtime::Get();
            auto s = weak.lock();
            const std::string unit = s ? s->unit : std::string();
            // An ad that was not watched skips this block and only closes. A watched one has its
            // reward observed and scheduled ahead of the close, both with delay 0.
            if (watched) {
                rt.Observe(Primary, "rewarded", "reward", unit);
                rt.primary.Schedule(0, [weak] {
                    RaiseOnOwner(weak,
                                 [](RewardedAd& ad) { ad.OnUserEarnedReward.Invoke(Reward{}); });
                });
            }
            rt.Observe(Primary, "rewarded", "close", unit);
            rt.primary.Schedule(
                0, [weak] { RaiseOnOwner(weak, [](RewardedAd& ad) { ad.OnAdClosed.Invoke(); }); });
        });
}

void RewardedAd::Destroy() {
    state_->destroyed = true;
    state_->loaded = false;
}

const std::string& RewardedAd::UnitId() const { return state_->unit; }

// ---------------------------------------------------------------------------------------------
// Native ads

NativeAd::NativeAd(std::string unitId, NativeAdContent content)
    : unitId_(std::move(unitId)), content_(std::move(content)) {}

// Returns false and records nothing for a null object or one without a box collider.
bool NativeAd::Register(const char* part, engine::SceneObject* object) {
    // Taps reach the ad through a box collider on the object that shows the part.
    if (!object || !object->GetComponent<engine::BoxCollider>()) return false;
    registered_.emplace(part, object);
    return true;
}

bool NativeAd::RegisterIconImageObject(engine::SceneObject* object) {
    return Register("icon", object);
}
bool NativeAd::RegisterHeadlineTextObject(engine::SceneObject* object) {
    return Register("headline", object);
}
bool NativeAd::RegisterBodyTextObject(engine::SceneObject* object) {
    return Register("body", object);
}
bool NativeAd::RegisterCallToActionObject(engine::SceneObject* object) {
    return Register("callToAction", object);
}
bool NativeAd::RegisterStoreObject(engine::SceneObject* object) {
    return Register("store", object);
}

int NativeAd::RegisterImageObjects(const std::vector<engine::SceneObject*>& objects) {
    int count = 0;
    // Rejected objects are skipped without stopping the loop: three objects of which one lacks a
    // collider give 2.
    for (auto* object : objects) count += Register("image", object) ? 1 : 0;
    return count;
}

struct AdLoader::State {
    AdLoader* owner = nullptr;
    std::string unit;
    // Fixed when the loader is built; without it every load that gets an answer fails with
    // NotNative.
    bool native = false;
    bool destroyed = false;
    std::uint64_t generation = 0;
};

std::shared_ptr<AdLoader> AdLoader::Builder::Build() const {
    return std::shared_ptr<AdLoader>(new AdLoader(unitId_, native_));
}

AdLoader::AdLoader(std::string unitId, bool native) : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->unit = std::move(unitId);
    state_->native = native;
}

AdLoader::~AdLoader() {
    state_->owner = nullptr;
    state_->destroyed = true;
}

void AdLoader::LoadAd(const AdRequest& request) {
    BeginLoad(*state_, "native", request);
    // Each load of a loader answers on its own; a newer load does not cancel an older one.
    std::weak_ptr<State> weak = state_;
    // Does not go through ScheduleLoad, whose generation check would drop the older of two pending
    // loads. Two calls in a row therefore give two answers, unless the loader is gone by then.
    Runtime::Get().primary.WhenInitialized([weak] {
        Runtime::Get().primary.ScheduleLoadAnswer([weak](bool filled) {
            auto s = weak.lock();
            if (!s || s->destroyed) return;
            Runtime& rt = Runtime::Get();
            if (filled && s->native && !s->unit.empty()) {
                // Each filled answer makes its own ad, with the content the settings hold at that
                // moment and not at the time of the request. The event's lambda shares ownership,
                // so the ad lives at least until the handler has run.
                auto ad = std::make_shared<NativeAd>(s->unit, detail::GetSettings().nativeContent);
                rt.Observe(Primary, "native", "loaded", s->unit);
                RaiseOnOwner(weak, [ad](AdLoader& loader) { loader.OnNativeAdLoaded.Invoke(ad); });
            } else {
                rt.Observe(Primary, "native", "failed", s->unit);
                // The missing format is tested first: a loader with neither a format nor a unit id
                // reports NotNative, not InvalidUnit.
                const AdError error = !s->native ? NotNative : FailureFor(s->unit);
                RaiseOnOwner(weak,
                             [error](AdLoader& loader) { loader.OnAdFailedToLoad.Invoke(error); });
            }
        });
    });
}

const std::string& AdLoader::UnitId() const { return state_->unit; }

}  // namespace adsdk
