// The secondary network's adapter: one readiness flag for both placements, immediate retries that
// wait for the SDK's answer, shows that report how they ended, and the banner.
#include <gtest/gtest.h>

#include <optional>

#include "ads_fixture.h"
#include "app/ads/fallback_ads_manager.h"

namespace ads_test {
namespace {

using adsdk::ShowCompletionState;

class FallbackTest : public AdsFixture {
protected:
    int SecondaryLoads(const std::string& placement) const {
        int n = 0;
        for (const auto& r : adsdk::Requests()) n += r.network == adsdk::Network::Secondary && r.unit == placement;
        return n;
    }
    std::unique_ptr<FallbackAdsManager> Make() {
        return std::make_unique<FallbackAdsManager>("test-game", true);
    }
    std::optional<ShowCompletionState> state;
    FallbackAdsManager::ShowCallback Record() {
        return [this](ShowCompletionState s) { state = s; };
    }
};

TEST_F(FallbackTest, PlacementsAreRequestedOneSecondAfterTheFirstStep) {
    auto fallback = Make();
    EXPECT_FALSE(fallback->IsAdsReady());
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
    engine.RunFor(5);
    EXPECT_TRUE(fallback->IsVideoAdReady("Rewarded_Android"));
    // Retried at once after every answer, no more often than the SDK answers.
    const int retries = SecondaryLoads("Rewarded_Android");
    EXPECT_GE(retries, 5);
    EXPECT_LE(retries, 10);

    fallback->ShowFallbackAd("Rewarded_Android", Record());
    EXPECT_FALSE(state);
    ASSERT_TRUE(RunUntil([&] { return state.has_value(); }, 1));
    EXPECT_EQ(*state, ShowCompletionState::Completed);
    EXPECT_FALSE(fallback->IsAdsReady());
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

TEST_F(FallbackTest, AfterACompletedShowItIsNotReadyUntilThatPlacementReloads) {
    adsdk::SetProfile(adsdk::Network::Secondary, Quick("fill", 0.1, 1.0));
    auto fallback = Make();
    engine.RunFor(3);
    ASSERT_TRUE(fallback->IsAdsReady());
    fallback->ShowFallbackAd("Interstitial_Android", Record());
    EXPECT_EQ(adsdk::ShowingAdKind(), "interstitial");
    adsdk::CloseShowingAd();
    ASSERT_TRUE(RunUntil([&] { return state.has_value(); }, 1));
    EXPECT_EQ(*state, ShowCompletionState::Completed);
    EXPECT_FALSE(fallback->IsAdsReady());  // although the rewarded placement is still loaded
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
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, ShowCompletionState::Completed);
    EXPECT_EQ(CountObserved("secondary interstitial show"), 0);
    fallback->ShowFallbackAd("Interstitial_Android", nullptr);  // no callback: nothing to run
}

TEST_F(FallbackTest, BannerLoadsOnEveryShowAndShowsEvenIfHiddenBeforeItLoaded) {
    auto fallback = Make();
    fallback->ShowBanner();
    fallback->HideBanner();
    ASSERT_TRUE(RunUntil([&] { return adsdk::IsBannerShown(); }, 3));
    fallback->HideBanner();
    EXPECT_FALSE(adsdk::IsBannerShown());
    fallback->ShowBanner();
    fallback->ShowBanner();
    ASSERT_TRUE(RunUntil([&] { return adsdk::IsBannerShown(); }, 3));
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
    engine.RunFor(1.1);
    fallback->ShowBanner();
    fallback.reset();
    engine.RunFor(3);  // answers for the freed adapter are dropped (ASan would tell)
    EXPECT_FALSE(adsdk::IsBannerShown());
}

}  // namespace
}  // namespace ads_test
