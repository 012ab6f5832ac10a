// The secondary network's adapter: one readiness flag for both placements, retries of failed loads
// that back off, shows that report how they ended, and the banner.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ads_fixture.h"
#include "app/ads/fallback_ads_manager.h"

namespace ads_test {
namespace {

using adsdk::ShowCompletionState;

// The tests build the adapter directly instead of starting the whole ads manager, so the exact
// load counts below belong to that one adapter.
class FallbackTest : public AdsFixture {
protected:
    // Counts from the start of the test, answered or not. To see what one step adds, compare two
    // readings as LoadTimes does.
    int SecondaryLoads(const std::string& placement) const {
        int n = 0;
        for (const auto& r : adsdk::Requests())
            n += r.network == adsdk::Network::Secondary && r.unit == placement;
        return n;
    }
    std::unique_ptr<FallbackAdsManager> Make() {
        return std::make_unique<FallbackAdsManager>("test-game", true);
    }
    // When each further load of the placement was requested, frame by frame, until `count` loads
    // or `seconds` have passed.
    std::vector<double> LoadTimes(const std::string& placement, int count, double seconds) {
        std::vector<double> times;
        // Loads made before the call are skipped, so the first time returned belongs to a new
        // request.
        int seen = SecondaryLoads(placement);
        const double end = Now() + seconds;
        while (static_cast<int>(times.size()) < count && Now() < end) {
            engine.Frame();
            // Times are exact to one frame, about 0.017 s, which the 0.05 tolerances of the
            // callers absorb. Two loads in the same frame give two equal times.
            for (const int n = SecondaryLoads(placement); seen < n; ++seen) times.push_back(Now());
        }
        // May hold fewer than `count` entries when the time ran out, so callers check the size
        // before indexing.
        return times;
    }
    // Empty until a show reports its ending. A test with several shows has to reset it, or the old
    // answer passes for the new one.
    std::optional<ShowCompletionState> state;
    FallbackAdsManager::ShowCallback Record() {
        return [this](ShowCompletionState s) { state = s; };
    }
};

TEST_F(FallbackTest, PlacementsAreRequestedOneSecondAfterTheFirstStep) {
    auto fallback = Make();
    EXPECT_FALSE(fallback->IsAdsReady());
    // The one-second wait starts with the first frame and not with the constructor, so nothing is
    // requested yet after exactly 1.0 s.
    engine.RunFor(1.0);
    EXPECT_EQ(SecondaryLoads("Interstitial_Android"), 0);
    engine.RunFor(0.1);
    EXPECT_EQ(SecondaryLoads("Interstitial_Android"), 1);
    EXPECT_EQ(SecondaryLoads("Rewarded_Android"), 1);
    ASSERT_TRUE(RunUntil([&] { return fallback->IsAdsReady(); }, 2));
    EXPECT_TRUE(fallback->IsVideoAdReady("anything"));  // the placement id is not consulted
}

TEST_F(FallbackTest, OneFlagServesBothPlacementsAndAFailedShowReportsCompleted) {
    adsdk::SecondaryPlacements placements;
    placements.rewarded = "Somewhere_Else";  // the rewarded placement keeps failing
    adsdk::SetSecondaryPlacements(placements);
    auto fallback = Make();
    // With an answer latency of L, the rewarded requests fall near 1, 1 + L and 2 + 2L seconds, so
    // three of them fit in whenever L is below 1.5.
    engine.RunFor(5);
    EXPECT_TRUE(fallback->IsVideoAdReady("Rewarded_Android"));
    EXPECT_GE(SecondaryLoads("Rewarded_Android"), 3);  // still retried, backing off

    fallback->ShowFallbackAd("Rewarded_Android", Record());
    // The adapter believed it was ready and asked the network, so the answer comes in a later
    // frame and not inside the call.
    EXPECT_FALSE(state);
    ASSERT_TRUE(RunUntil([&] { return state.has_value(); }, 1));
    EXPECT_EQ(*state, ShowCompletionState::Completed);
    EXPECT_FALSE(fallback->IsAdsReady());
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

TEST_F(FallbackTest, FailedLoadsBackOffUpToACapAndAFillStartsOver) {
    const double latency = 0.2;
    adsdk::SetProfile(adsdk::Network::Secondary, Quick("nofill", 0.1, latency));
    auto fallback = Make();
    // The wait between an answer and the next retry: at once, then 1 s doubling up to 60 s.
    const std::vector<double> waits{0, 1, 2, 4, 8, 16, 32, 60, 60};
    // The waits add up to 183 s and nine latencies of 0.2 s to 1.8 s. With the initial second that
    // is about 186 s, well inside the limit of 400.
    auto times = LoadTimes("Interstitial_Android", static_cast<int>(waits.size()) + 1, 400);
    ASSERT_EQ(times.size(), waits.size() + 1);
    // Each gap between requests holds one latency and one wait. For i = 3 the requests are 4.2 s
    // apart, which leaves the expected 4 s.
    for (std::size_t i = 0; i < waits.size(); ++i)
        EXPECT_NEAR(times[i + 1] - times[i] - latency, waits[i], 0.05) << "retry " << i + 1;

    // The network fills again: the next retry loads, and after a show the failures count afresh.
    adsdk::SetProfile(adsdk::Network::Secondary, Quick("fill", 0.1, latency));
    // The longest case is an answer, a capped wait of 60 s and another answer, 60.4 s in all, so
    // 61 is enough.
    ASSERT_TRUE(RunUntil([&] { return fallback->IsAdsReady(); }, 61));
    engine.RunFor(latency);  // both placements answered
    fallback->ShowFallbackAd("Interstitial_Android", Record());
    // Set before the close, because the close sets off the reload and that reload has to fail.
    adsdk::SetProfile(adsdk::Network::Secondary, Quick("nofill", 0.1, latency));
    adsdk::CloseShowingAd();
    times = LoadTimes("Interstitial_Android", 3, 10);
    ASSERT_EQ(times.size(), 3u);  // the reload after the show, then its retries
    EXPECT_NEAR(times[1] - times[0] - latency, 0, 0.05);
    EXPECT_NEAR(times[2] - times[1] - latency, 1, 0.05);
}

TEST_F(FallbackTest, AfterACompletedShowItIsNotReadyUntilThatPlacementReloads) {
    // The slow answer of 1 s keeps the time between the close and the reload long enough to
    // observe.
    adsdk::SetProfile(adsdk::Network::Secondary, Quick("fill", 0.1, 1.0));
    auto fallback = Make();
    engine.RunFor(3);
    ASSERT_TRUE(fallback->IsAdsReady());
    fallback->ShowFallbackAd("Interstitial_Android", Record());
    // A secondary show starts inside the call; no frame is needed, unlike a primary one that is
    // queued on the executor.
    EXPECT_EQ(adsdk::ShowingAdKind(), "interstitial");
    adsdk::CloseShowingAd();
    ASSERT_TRUE(RunUntil([&] { return state.has_value(); }, 1));
    EXPECT_EQ(*state, ShowCompletionState::Completed);
    EXPECT_FALSE(fallback->IsAdsReady());  // although the rewarded placement is still loaded
    // The first load and the reload, which has already been requested when the ending is reported.
    EXPECT_EQ(SecondaryLoads("Interstitial_Android"), 2);
    EXPECT_TRUE(RunUntil([&] { return fallback->IsAdsReady(); }, 1.5));
}

TEST_F(FallbackTest, ShowsReportTheUsersEnding) {
    auto fallback = Make();
    engine.RunFor(3);
    struct Case {
        bool (*end)();
        ShowCompletionState expected;
    };
    for (Case c : {Case{adsdk::SkipRewarded, ShowCompletionState::Skipped},
                   Case{adsdk::WatchRewarded, ShowCompletionState::Completed}}) {
        // Without the reset the second round would see the ending of the first and not wait for
        // its own.
        state.reset();
        ASSERT_TRUE(RunUntil([&] { return fallback->IsAdsReady(); }, 3));
        fallback->ShowFallbackAd("Rewarded_Android", Record());
        ASSERT_EQ(adsdk::ShowingAdKind(), "rewarded");
        ASSERT_TRUE(c.end());
        ASSERT_TRUE(RunUntil([&] { return state.has_value(); }, 1));
        EXPECT_EQ(*state, c.expected);
    }
}

TEST_F(FallbackTest, NotReadyReportsCompletedAtOnceWithoutAskingTheSdk) {
    adsdk::SetProfile(adsdk::Network::Secondary, "nofill");
    auto fallback = Make();
    engine.RunFor(3);
    observed.clear();
    fallback->ShowFallbackAd("Interstitial_Android", Record());
    // No frame has run since the call, so the callback was run inside it.
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, ShowCompletionState::Completed);
    EXPECT_EQ(CountObserved("secondary interstitial show"), 0);
    fallback->ShowFallbackAd("Interstitial_Android", nullptr);  // no callback: nothing to run
}

TEST_F(FallbackTest, BannerLoadsOnEveryShowAndShowsEvenIfHiddenBeforeItLoaded) {
    auto fallback = Make();
    fallback->ShowBanner();
    fallback->HideBanner();
    // Hiding does not cancel a load under way: the banner still appears when its answer comes.
    ASSERT_TRUE(RunUntil([&] { return adsdk::IsBannerShown(); }, 3));
    fallback->HideBanner();
    EXPECT_FALSE(adsdk::IsBannerShown());
    fallback->ShowBanner();
    fallback->ShowBanner();
    ASSERT_TRUE(RunUntil([&] { return adsdk::IsBannerShown(); }, 3));
    // One load for each of the three ShowBanner calls, including the last two made back to back
    // before either was answered.
    EXPECT_EQ(SecondaryLoads("Banner_Android"), 3);
}

TEST_F(FallbackTest, ABannerThatFailsIsLoggedAndNotRetried) {
    adsdk::SetProfile(adsdk::Network::Secondary, "nofill");
    auto fallback = Make();
    fallback->ShowBanner();
    engine.RunFor(5);
    EXPECT_EQ(CountLog("->>>> OnLoadBannerFail reason : No fill"), 1);
    EXPECT_EQ(SecondaryLoads("Banner_Android"), 1);
    EXPECT_FALSE(adsdk::IsBannerShown());
}

TEST_F(FallbackTest, AnAdapterGoneBeforeItsAnswersHearsNothing) {
    auto fallback = Make();
    // Just past the one-second wait, so both placements have been requested. With the banner,
    // loads of every kind have been started before the adapter goes.
    engine.RunFor(1.1);
    fallback->ShowBanner();
    fallback.reset();
    engine.RunFor(3);  // answers for the freed adapter are dropped (ASan would tell)
    EXPECT_FALSE(adsdk::IsBannerShown());
}

}  // namespace
}  // namespace ads_test
