// How the two stand-in networks behave, and what the user does with a showing ad.
//
// Each network runs by a profile: `fill` (loads succeed after a short latency), `nofill` (every
// load fails), `slow` (loads take longer than the loading screen waits), `flaky` (a seeded share
// fails), `off` (initialisation never completes, so nothing loads). Everything is timed on the
// engine's clock, so a simulated run is deterministic. Profiles, seed and ids are process-wide
// settings that survive an engine restart; the networks' state starts afresh with each engine.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adsdk/primary_ads.h"

namespace adsdk {

enum class Network { Primary, Secondary };
const char* ToString(Network network);  // "primary", "secondary"

struct Profile {
    std::string name = "fill";
    bool initCompletes = true;
    double initLatency = 0.25;  // seconds
    double loadLatency = 0.5;   // seconds
    double failShare = 0;       // 0: every load fills, 1: none does
};

// The profile of that name, or nothing for an unknown name.
std::optional<Profile> ProfileNamed(std::string_view name);
// "fill, nofill, slow, flaky, off", for error messages.
const char* ProfileNames();

// Return false (and change nothing) for an unknown name.
bool SetProfile(Network network, std::string_view name);
bool SetProfiles(std::string_view primary, std::string_view secondary);
void SetProfile(Network network, const Profile& profile);
const Profile& GetProfile(Network network);
// Seed of the `flaky` draws; taken when the networks start (with the engine).
void SetSeed(std::uint64_t seed);

// How the secondary network has its placements configured on its side; a placement that is not
// configured fails to load.
struct SecondaryPlacements {
    std::string interstitial = "Interstitial_Android";
    std::string rewarded = "Rewarded_Android";
    std::string banner = "Banner_Android";
};
void SetSecondaryPlacements(const SecondaryPlacements& placements);
const SecondaryPlacements& GetSecondaryPlacements();

// What the next native ads carry (the default is a complete test ad).
void SetNativeAdContent(const NativeAdContent& content);

// The full-screen ad that is up now, of either network.
struct ShowingAd {
    Network network;
    std::string kind;  // "interstitial" or "rewarded"
    std::string unit;  // unit id or placement id
    double since = 0;  // engine time the show began
};
std::optional<ShowingAd> CurrentShowingAd();
std::string ShowingAdKind();  // "interstitial", "rewarded" or "none"
bool IsBannerShown();         // a banner of either network is on screen

// The user ends the showing ad. Each returns false when no ad (of that kind) is up.
bool CloseShowingAd();  // closes it; a rewarded ad closes before its reward
bool WatchRewarded();   // a rewarded ad: reward, then close
bool SkipRewarded();    // a rewarded ad: close before the reward
// The user comes back from the page a tap on the primary banner opened.
bool ReturnFromBannerPage();

// Every ad request as the network received it, oldest first (bounded to the last 4096).
struct RequestRecord {
    Network network;
    std::string kind;  // "banner", "interstitial", "rewarded", "native", or a placement's kind
    std::string unit;
    // The primary request's extras; for the secondary network the metadata in force
    // ("gdpr.consent", "privacy.consent"), which it reads with every request.
    std::map<std::string, std::string> extras;
};
std::vector<RequestRecord> Requests();
void ClearRequests();

}  // namespace adsdk
