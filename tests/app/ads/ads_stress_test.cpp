// Thousands of loads, shows and closes through the ads manager, with the networks' events raised on
// their own threads; ThreadSanitizer runs this. Every request ends exactly once.
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace ads_test {
namespace {

TEST_F(AdsFixture, StressOfLoadsShowsAndClosesAcrossTheNetworkThreads) {
    adsdk::Profile flaky = Quick("flaky", 0.05, 0.05);
    adsdk::SetProfile(adsdk::Network::Primary, flaky);
    adsdk::SetProfile(adsdk::Network::Secondary, flaky);
    StartReady();

    constexpr int Rounds = 2000;
    int finishes = 0, results = 0, failures = 0, unrewarded = 0;
    int primaryShown = 0, secondaryShown = 0;
    for (int i = 0; i < Rounds; ++i) {
        ads->ShowAdmobInterstitial([&] { ++finishes; });
        engine.Frame();
        if (auto ad = adsdk::CurrentShowingAd()) {
            (ad->network == adsdk::Network::Primary ? primaryShown : secondaryShown)++;
            adsdk::CloseShowingAd();
        }
        engine.RunFrames(3);
        ASSERT_EQ(finishes, i + 1) << "round " << i;

        const int endedBefore = results + failures;
        ads->ShowRewardedAdsCombined([&] { ++results; }, [&] { ++failures; });
        engine.Frame();
        bool primarySkip = false;
        if (auto ad = adsdk::CurrentShowingAd()) {
            (ad->network == adsdk::Network::Primary ? primaryShown : secondaryShown)++;
            const bool watch = i % 3 != 0;
            primarySkip = !watch && ad->network == adsdk::Network::Primary;
            watch ? adsdk::WatchRewarded() : adsdk::SkipRewarded();
        }
        engine.RunFrames(3);
        if (primarySkip) {
            ++unrewarded;
            ASSERT_EQ(results + failures, endedBefore) << "round " << i;
        } else {
            ASSERT_EQ(results + failures, endedBefore + 1) << "round " << i;
        }

        if (i % 2)
            ads->ShowBanner();
        else
            ads->HideBanner();
        engine.RunFor(0.15);
    }
    EXPECT_EQ(results + failures + unrewarded, Rounds);
    // A primary rewarded ad that failed is not replaced during the run, so the secondary network
    // carries many shows (between the waits of its backed-off retries); the primary one still loads
    // an interstitial after each allowed call.
    EXPECT_GT(primaryShown, 0);
    EXPECT_GT(secondaryShown, Rounds / 20);
    EXPECT_GT(CountObserved("primary interstitial load "), 10);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

}  // namespace
}  // namespace ads_test
