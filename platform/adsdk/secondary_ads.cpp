/*
 * Turns calls on the secondary network into answers that arrive later. Each call works on the
 * shared Runtime: it notes the event through Observe, checks or changes the load and show state
 * kept there, and leaves the answer to the network object, from which it comes back through
 * Deliver or DeliverCallback. Order matters: loads are answered only after initialisation, and a
 * show needs a filled load before it. A full-screen show uses up its load, while the banner stays
 * loaded until it is hidden with destroy set.
 */
#include "platform/adsdk/secondary_ads.h"

#include "engine/cross_thread_queue.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/adsdk/runtime.h"

namespace adsdk {

using detail::Runtime;

namespace {

constexpr Network Secondary = Network::Secondary;

// A listener as handed to a call, with its life taken then: the answer may come after the listener
// is gone, and then its address must not even be read.
template <class Listener> struct Target {
    // Must not be dereferenced before life has been checked; null means that the caller passed no
    // listener.
    Listener* listener = nullptr;
    std::weak_ptr<const int> life;
};
// Has to run while the caller's listener is still alive, because it calls Life() on it. That is
// why the calls below take the target at once, in the lambda's capture, and not when the answer
// comes.
template <class Listener> Target<Listener> TargetOf(Listener* listener) {
    return listener ? Target<Listener>{listener, listener->Life()} : Target<Listener>{};
}

// A listener call as the secondary SDK delivers it: raised on the network's thread, which hands it
// to the main thread through the engine's queue. A listener gone by then hears nothing.
template <class Listener, class Fn> void Deliver(const Target<Listener>& target, Fn fn) {
    if (!target.listener) return;
    Runtime& rt = Runtime::Get();
    rt.secondary.RaiseForMain(
        [target, fn]() -> std::function<void()> {
            // The outer lambda only builds the call. The life check sits in this inner one, so it
            // is made at the moment the listener would be called, not when the answer is raised.
            return [target, fn] {
                if (!target.life.expired()) fn(*target.listener);
            };
        },
        rt.MainThreadQueue());
}

// A callback as the SDK delivers it (banner options): the same road as a listener call.
void DeliverCallback(std::function<void()> callback) {
    // Calling an empty std::function would throw, so an unset callback ends here and callers may
    // leave banner options blank.
    if (!callback) return;
    Runtime& rt = Runtime::Get();
    // There is no life check on this road: whatever the callback captures must still be valid in a
    // later frame.
    rt.secondary.RaiseForMain([callback = std::move(callback)] { return callback; },
                              rt.MainThreadQueue());
}

// Gives a label for the records even when the id has no kind. The fallback "placement" is not
// proof of a configured id, so Load asks SecondaryKind again before it accepts a fill.
std::string KindOrUnknown(const std::string& placementId) {
    std::string kind = detail::SecondaryKind(placementId);
    return kind.empty() ? "placement" : kind;
}

}  // namespace

const char* ToString(ShowCompletionState state) {
    switch (state) {
        case ShowCompletionState::Completed: return "completed";
        case ShowCompletionState::Skipped: return "skipped";
        // Leaves the switch for the shared return below, which also catches a value outside the
        // enum.
        case ShowCompletionState::Unknown: break;
    }
    return "unknown";
}

void SecondaryAds::Initialize(const std::string& gameId, bool testMode,
                              IInitializationListener* listener) {
    Runtime& rt = Runtime::Get();
    rt.engine.Observe("ad",
                      "secondary init game=" + (gameId.empty() ? std::string("(none)") : gameId) +
                          " test=" + (testMode ? "true" : "false"));
    // The failure is scheduled rather than delivered here, to keep the rule that no listener is
    // called inside its own call. The network is not started, so this call does not release loads
    // that wait for initialisation.
    if (gameId.empty()) {
        rt.secondary.Schedule(0, [target = TargetOf(listener)] {
            Deliver(target, [](IInitializationListener& l) {
                l.OnInitializationFailed(InitializationError::InvalidArgument,
                                         "The game id is empty");
            });
        });
        return;
    }
    rt.secondary.Initialize([target = TargetOf(listener)] {
        Runtime::Get().engine.Observe("ad", "secondary initialized");
        Deliver(target, [](IInitializationListener& l) { l.OnInitializationComplete(); });
    });
}

bool SecondaryAds::IsInitialized() {
    // With no runtime there is nothing initialised, so the answer is false.
    Runtime* rt = Runtime::Existing();
    return rt && rt->secondary.IsInitialized();
}

void SecondaryAds::Load(const std::string& placementId, ILoadListener* listener) {
    Runtime& rt = Runtime::Get();
    const std::string kind = KindOrUnknown(placementId);
    // The network reads the consent metadata in force with every request.
    rt.Record(Secondary, kind, placementId, rt.metaData);
    rt.Observe(Secondary, kind, "load", placementId, rt.metaData);
    // The request is recorded above, before this wait, so it shows in the request list even when
    // initialisation never completes and no answer follows.
    rt.secondary.WhenInitialized([placementId, target = TargetOf(listener), kind] {
        Runtime::Get().secondary.ScheduleLoadAnswer([placementId, target, kind](bool filled) {
            Runtime& r = Runtime::Get();
            // Looked up when the answer arrives, so that moment decides whether the id is
            // configured. The captured kind stays as it was at the call, which keeps the log
            // entries of one load alike.
            const bool configured = !detail::SecondaryKind(placementId).empty();
            if (filled && configured) {
                // Loading a placement twice before showing it still allows only one show, since
                // Show erases the id.
                r.secondaryLoaded.insert(placementId);
                r.Observe(Secondary, kind, "loaded", placementId);
                Deliver(target, [placementId](ILoadListener& l) { l.OnAdLoaded(placementId); });
            } else {
                r.Observe(Secondary, kind, "failed", placementId);
                // A missing configuration outranks a missing fill: an unknown id gives
                // InvalidArgument whether or not the draw filled, and NoFill is left for
                // configured ids.
                const LoadError error = configured ? LoadError::NoFill : LoadError::InvalidArgument;
                const std::string message =
                    configured ? "No fill" : "The placement is not configured";
                Deliver(target, [placementId, error, message](ILoadListener& l) {
                    l.OnAdFailedToLoad(placementId, error, message);
                });
            }
        });
    });
}

void SecondaryAds::Show(const std::string& placementId, IShowListener* listener) {
    Runtime& rt = Runtime::Get();
    const std::string kind = KindOrUnknown(placementId);
    const Target<IShowListener> target = TargetOf(listener);
    // The captures by reference are sound only because fail runs before Show returns. The
    // scheduled lambda outlives the call and therefore takes copies.
    auto fail = [&rt, &placementId, &kind, &target](ShowError error, std::string message) {
        rt.Observe(Secondary, kind, "show-failed", placementId);
        rt.secondary.Schedule(0, [placementId, target, error, message] {
            Deliver(target, [placementId, error, message](IShowListener& l) {
                l.OnShowFailure(placementId, error, message);
            });
        });
    };
    // The order of these checks picks the error: an unloaded placement asked for while another ad
    // is up reports AlreadyShowing, not NotReady. A refused show returns before the erase below,
    // so a loaded placement stays loaded and can be tried again.
    if (!rt.secondary.IsInitialized())
        return fail(ShowError::NotInitialized, "The SDK is not initialised");
    if (rt.showing) return fail(ShowError::AlreadyShowing, "Another ad is showing");
    if (!rt.secondaryLoaded.count(placementId))
        return fail(ShowError::NotReady, "The placement is not loaded");

    // One load pays for one show; the next show of this placement needs a new load.
    rt.secondaryLoaded.erase(placementId);
    const bool rewarded = kind == "rewarded";
    // The last member runs when the user ends the ad, long after this call, so it holds copies and
    // fetches the runtime anew. With watched false, an interstitial ends as Completed and a
    // rewarded ad as Skipped; with watched true, a rewarded ad notes its reward before the close.
    detail::Showing showing{
        Secondary, kind, placementId, [placementId, target, kind, rewarded](bool watched) {
            Runtime& r = Runtime::Get();
            // Closing an interstitial completes it; a rewarded ad completes only when watched.
            const ShowCompletionState state = (!rewarded || watched)
                                                  ? ShowCompletionState::Completed
                                                  : ShowCompletionState::Skipped;
            if (rewarded && watched) r.Observe(Secondary, kind, "reward", placementId);
            r.Observe(Secondary, kind, "close", placementId);
            r.secondary.Schedule(0, [placementId, target, state] {
                Deliver(target, [placementId, state](IShowListener& l) {
                    l.OnShowComplete(placementId, state);
                });
            });
        }};
    rt.BeginShow(std::move(showing));
    // Scheduled before Show returns, and so before a later call can end the ad and schedule
    // OnShowComplete.
    rt.secondary.Schedule(0, [placementId, target] {
        Deliver(target, [placementId](IShowListener& l) { l.OnShowStart(placementId); });
    });
}

void SecondaryAds::SetMetaData(const MetaData& metaData) {
    Runtime& rt = Runtime::Get();
    for (const auto& [key, value] : metaData.Values()) {
        // Merges key by key: category "gdpr" with key "consent" is stored as "gdpr.consent". A
        // repeated key takes the new value, and keys missing from this call keep their old ones.
        rt.metaData[metaData.Category() + "." + key] = value;
        rt.engine.Observe("ad",
                          "secondary metadata " + metaData.Category() + "." + key + "=" + value);
    }
}

std::string SecondaryAds::MetaDataValue(const std::string& category, const std::string& key) {
    Runtime* rt = Runtime::Existing();
    if (!rt) return "";
    auto it = rt->metaData.find(category + "." + key);
    return it == rt->metaData.end() ? "" : it->second;
}

// ---------------------------------------------------------------------------------------------
// Banner

void SecondaryBanner::SetPosition(BannerPosition position) {
    Runtime::Get().secondaryBannerPosition = position;
}

void SecondaryBanner::Load(const std::string& placementId, BannerLoadOptions options) {
    Runtime& rt = Runtime::Get();
    rt.Record(Secondary, "banner", placementId, rt.metaData);
    rt.Observe(Secondary, "banner", "load", placementId, rt.metaData);
    // One shared copy of the options serves the nested lambdas, which std::function may copy, and
    // keeps the callbacks alive until the answer.
    auto shared = std::make_shared<BannerLoadOptions>(std::move(options));
    rt.secondary.WhenInitialized([placementId, shared] {
        Runtime::Get().secondary.ScheduleLoadAnswer([placementId, shared](bool filled) {
            Runtime& r = Runtime::Get();
            // The kind must be exactly "banner", so the id of a configured interstitial fails here
            // as not configured.
            const bool configured = detail::SecondaryKind(placementId) == "banner";
            if (filled && configured) {
                // One flag stands for the network's banner, not one per placement. A failed load
                // leaves it as it was.
                r.secondaryBannerLoaded = true;
                r.Observe(Secondary, "banner", "loaded", placementId);
                DeliverCallback(shared->loadCallback);
            } else {
                r.Observe(Secondary, "banner", "failed", placementId);
                const std::string message =
                    configured ? "No fill" : "The placement is not configured";
                // Checked here because the wrapping lambda is never empty itself, so the test in
                // DeliverCallback would not notice an unset errorCallback.
                if (shared->errorCallback)
                    DeliverCallback(
                        [callback = shared->errorCallback, message] { callback(message); });
            }
        });
    });
}

void SecondaryBanner::Show(const std::string& placementId, BannerOptions options) {
    Runtime& rt = Runtime::Get();
    if (!rt.secondaryBannerLoaded) {
        engine::LogWarning("Secondary banner shown before it loaded: " + placementId);
        return;
    }
    // Replaced on each accepted Show, so Hide calls the callback of the latest one.
    rt.secondaryBannerHideCallback = std::move(options.hideCallback);
    // Showing a banner that is already up adds no second "shown" entry, yet the show callback
    // below is still delivered.
    if (!rt.secondaryBannerShown) {
        rt.secondaryBannerShown = true;
        rt.Observe(Secondary, "banner", "shown", placementId);
    }
    rt.secondary.Schedule(
        0, [callback = std::move(options.showCallback)] { DeliverCallback(callback); });
}

void SecondaryBanner::Hide(bool destroy) {
    Runtime& rt = Runtime::Get();
    const std::string placement = detail::GetSettings().placements.banner;
    // Only a visible banner is logged and answered, so a second Hide does not repeat the callback.
    if (rt.secondaryBannerShown) {
        rt.secondaryBannerShown = false;
        rt.Observe(Secondary, "banner", "hidden", placement);
        rt.secondary.Schedule(0, [callback = std::move(rt.secondaryBannerHideCallback)] {
            DeliverCallback(callback);
        });
        // A moved-from std::function has an unspecified state; the assignment makes it surely
        // empty.
        rt.secondaryBannerHideCallback = nullptr;
    }
    // Outside the check above, so a loaded banner that was never shown can be dropped too. Without
    // destroy, it can be shown again with no new load.
    if (destroy) rt.secondaryBannerLoaded = false;
}

}  // namespace adsdk
