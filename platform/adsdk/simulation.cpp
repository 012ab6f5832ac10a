/*
 * Sets how the two networks answer and plays the user's part towards a showing ad. Profiles,
 * placements, seed and native content go into the process-wide settings and need no runtime. The
 * functions that look at or end an ad use Runtime::Existing() and report false, "none" or an empty
 * result when there is no runtime.
 */
#include "platform/adsdk/simulation.h"

#include "engine/engine.h"
#include "platform/adsdk/runtime.h"

namespace adsdk {

using detail::GetSettings;
using detail::Runtime;

const char* ToString(Network network) {
    return network == Network::Primary ? "primary" : "secondary";
}

// Starts from the defaults, which are the "fill" profile, and changes one behaviour per name:
// "slow" raises the load latency from 0.5 to 10 seconds, "flaky" the fail share from 0 to 0.5.
// Names must match exactly, case included.
std::optional<Profile> ProfileNamed(std::string_view name) {
    Profile p;
    p.name = std::string(name);
    if (name == "fill") return p;
    if (name == "nofill") {
        p.failShare = 1;
        return p;
    }
    if (name == "slow") {
        // Longer than the loading screen's bound (twice the default three-second popup delay).
        p.loadLatency = 10;
        return p;
    }
    if (name == "flaky") {
        p.failShare = 0.5;
        return p;
    }
    if (name == "off") {
        p.initCompletes = false;
        return p;
    }
    return std::nullopt;
}

const char* ProfileNames() { return "fill, nofill, slow, flaky, off"; }

bool SetProfile(Network network, std::string_view name) {
    auto profile = ProfileNamed(name);
    if (!profile) return false;
    SetProfile(network, *profile);
    return true;
}

// Both names are looked up before either profile is set, so one unknown name leaves both networks
// unchanged.
bool SetProfiles(std::string_view primary, std::string_view secondary) {
    auto p = ProfileNamed(primary);
    auto s = ProfileNamed(secondary);
    if (!p || !s) return false;
    SetProfile(Network::Primary, *p);
    SetProfile(Network::Secondary, *s);
    return true;
}

void SetProfile(Network network, const Profile& profile) {
    (network == Network::Primary ? GetSettings().primary : GetSettings().secondary) = profile;
}

const Profile& GetProfile(Network network) {
    return network == Network::Primary ? GetSettings().primary : GetSettings().secondary;
}

void SetSeed(std::uint64_t seed) { GetSettings().seed = seed; }

void SetSecondaryPlacements(const SecondaryPlacements& placements) {
    GetSettings().placements = placements;
}
const SecondaryPlacements& GetSecondaryPlacements() { return GetSettings().placements; }

void SetNativeAdContent(const NativeAdContent& content) { GetSettings().nativeContent = content; }

// Returns a copy, which stays valid after the ad has ended.
std::optional<ShowingAd> CurrentShowingAd() {
    Runtime* rt = Runtime::Existing();
    if (!rt || !rt->showing) return std::nullopt;
    return ShowingAd{rt->showing->network, rt->showing->kind, rt->showing->unit,
                     rt->showing->since};
}

std::string ShowingAdKind() {
    auto ad = CurrentShowingAd();
    return ad ? ad->kind : "none";
}

bool IsBannerShown() {
    Runtime* rt = Runtime::Existing();
    return rt && (!rt->primaryBannersShown.empty() || rt->secondaryBannerShown);
}

namespace {
bool EndShowing(bool rewardedOnly, bool watched) {
    Runtime* rt = Runtime::Existing();
    if (!rt || !rt->showing) return false;
    if (rewardedOnly && rt->showing->kind != "rewarded") return false;
    // The ad is taken out and cleared before its end function runs. That function then finds no ad
    // showing, so a show begun from it is not refused as AlreadyShowing, and a nested attempt to
    // end the ad returns false.
    detail::Showing ended = std::move(*rt->showing);
    rt->showing.reset();
    if (ended.end) ended.end(watched);
    return true;
}
}  // namespace

// Passes watched as false for either kind, so a rewarded ad closed this way earns nothing.
bool CloseShowingAd() { return EndShowing(false, false); }
bool WatchRewarded() { return EndShowing(true, true); }
bool SkipRewarded() { return EndShowing(true, false); }

bool ReturnFromBannerPage() {
    Runtime* rt = Runtime::Existing();
    if (!rt || rt->primaryBannersShown.empty()) return false;
    // A copy, so the call stays valid even if it removes its own entry from the map. With several
    // banners up, only the first entry is raised.
    auto raise = rt->primaryBannersShown.begin()->second;
    if (raise) raise();
    return true;
}

std::vector<RequestRecord> Requests() {
    Runtime* rt = Runtime::Existing();
    if (!rt) return {};
    return {rt->requests.begin(), rt->requests.end()};
}

void ClearRequests() {
    if (Runtime* rt = Runtime::Existing()) rt->requests.clear();
}

}  // namespace adsdk
