// Rewarded ads: primary first, then secondary, then failure; every row of the outcome table.
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace ads_test {
namespace {

// How the test ends the ad. Nothing goes with the rows where no ad comes up, since the value is
// read only while one is showing.
enum class User { Watch, Skip, Nothing };

struct RewardedCase {
    const char* name;
    const char* primary;
    const char* secondary;
    bool secondaryRewardedConfigured;  // false: only the interstitial placement ever loads
    const char* expectShowing;         // "primary", "secondary" or "none"
    User user;
    int results;
    int failures;
    bool earlyGiven = false;  // the caller passes an action for an ad closed before its end
    int early = 0;
};

class RewardedOutcomeTest : public AdsFixture,
                            public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedOutcomeTest, TheCallerHearsWhatTheTableSays) {
    const RewardedCase& c = GetParam();
    adsdk::SetProfiles(c.primary, c.secondary);
    if (!c.secondaryRewardedConfigured) {
        adsdk::SecondaryPlacements placements;
        placements.rewarded = "Somewhere_Else";
        adsdk::SetSecondaryPlacements(placements);
    }
    Start();
    engine.RunFor(5);

    int results = 0, failures = 0, early = 0;
    ads->ShowRewardedAdsCombined([&] { ++results; }, [&] { ++failures; },
                                 c.earlyGiven ? std::function<void()>([&] { ++early; }) : nullptr);
    engine.Frame();  // a primary show is queued on the executor
    auto showing = adsdk::CurrentShowingAd();
    const std::string network = showing ? adsdk::ToString(showing->network) : "none";
    EXPECT_EQ(network, c.expectShowing);
    if (showing) {
        EXPECT_EQ(showing->kind, "rewarded");
        EXPECT_EQ(results + failures + early, 0);  // nothing before the user ends the ad
        engine.RunFor(5);
        EXPECT_EQ(results + failures + early, 0);
        ASSERT_TRUE(c.user == User::Watch ? adsdk::WatchRewarded() : adsdk::SkipRewarded());
    }
    engine.RunFor(1);
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(early, c.early);
    EXPECT_FALSE(ads->HasPendingFailureAction() && c.failures == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RewardedOutcomeTest,
    ::testing::Values(
        RewardedCase{"PrimaryWatched", "fill", "fill", true, "primary", User::Watch, 1, 0},
        RewardedCase{"PrimaryClosedBeforeTheReward", "fill", "fill", true, "primary", User::Skip, 0,
                     0},
        RewardedCase{"SecondaryCompleted", "nofill", "fill", true, "secondary", User::Watch, 1, 0},
        RewardedCase{"SecondarySkipped", "nofill", "fill", true, "secondary", User::Skip, 0, 1},
        // The adapter's one readiness flag says ready; the show fails and reports completed.
        RewardedCase{"SecondaryShowFails", "nofill", "fill", false, "none", User::Nothing, 1, 0},
        RewardedCase{"NothingReady", "nofill", "nofill", true, "none", User::Nothing, 0, 1},
        RewardedCase{"NoNetworkAtAll", "off", "off", true, "none", User::Nothing, 0, 1},
        // With an action for an ad closed early: a primary ad closed without the reward runs it.
        RewardedCase{"PrimaryWatchedEarlyActionGiven", "fill", "fill", true, "primary", User::Watch,
                     1, 0, true, 0},
        RewardedCase{"PrimaryClosedEarlyIsTold", "fill", "fill", true, "primary", User::Skip, 0, 0,
                     true, 1},
        RewardedCase{"SecondarySkippedEarlyActionGiven", "nofill", "fill", true, "secondary",
                     User::Skip, 0, 1, true, 0},
        RewardedCase{"NothingReadyEarlyActionGiven", "nofill", "nofill", true, "none",
                     User::Nothing, 0, 1, true, 0}),
    [](const ::testing::TestParamInfo<RewardedCase>& p) { return std::string(p.param.name); });

TEST_F(AdsFixture, NothingReadyFailsAtOnceInsideTheCall) {
    adsdk::SetProfiles("nofill", "nofill");
    StartReady();
    // One counter behind both actions: running both of them would give 2.
    int shared = 0;  // the watch-ad dialog passes one action for both
    auto proceed = [&] { ++shared; };
    ads->ShowRewardedAdsCombined(proceed, proceed);
    EXPECT_EQ(shared, 1);
}

TEST_F(AdsFixture, AfterAPrimaryRewardedAdClosesANewOneLoads) {
    StartReady();
    const auto before = RequestsOf("rewarded").size();
    // Null actions are accepted. The ad is shown and closed only to set off the reload.
    ads->ShowRewardedAdsCombined(nullptr, nullptr);
    engine.Frame();
    ASSERT_TRUE(adsdk::SkipRewarded());
    engine.RunFor(2);
    EXPECT_EQ(RequestsOf("rewarded").size(), before + 1);
    int results = 0;
    ads->ShowRewardedAdsCombined([&] { ++results; }, nullptr);
    engine.Frame();
    ASSERT_EQ(adsdk::CurrentShowingAd()->network, adsdk::Network::Primary);
    adsdk::WatchRewarded();
    engine.RunFor(1);
    EXPECT_EQ(results, 1);
}

// A dead unit is tried again with the secondary network's back-off (at once, then after 1, 2, 4 s
// ... up to 60 s), and once the network fills again the rewarded ads are the primary's again.
TEST_F(AdsFixture, APrimaryRewardedAdThatFailedIsLoadedAgainWithBackOffUntilItFills) {
    adsdk::SetProfile(adsdk::Network::Primary, "nofill");
    StartReady();
    auto primaryLoads = [&] {
        std::size_t n = 0;
        for (const auto& r : RequestsOf("rewarded")) n += r.network == adsdk::Network::Primary;
        return n;
    };
    engine.RunFor(10);
    const std::size_t early = primaryLoads();
    EXPECT_GE(early, 4u) << "retried soon after the first failures";
    engine.RunFor(120);
    const std::size_t later = primaryLoads();
    EXPECT_LE(later - early, 4u) << "the waits grow: a dead network is not asked every frame";
    adsdk::SetProfile(adsdk::Network::Primary, "fill");  // the network recovers
    engine.RunFor(61);
    const std::size_t filled = primaryLoads();
    engine.RunFor(120);
    EXPECT_EQ(primaryLoads(), filled) << "a loaded ad is kept, not asked for again";
    ads->ShowRewardedAdsCombined(nullptr, nullptr);
    engine.Frame();
    ASSERT_TRUE(adsdk::CurrentShowingAd());
    EXPECT_EQ(adsdk::CurrentShowingAd()->network, adsdk::Network::Primary);
}

TEST_F(AdsFixture, ANewRewardedRequestReplacesThePendingFailureAction) {
    // With no secondary ad to fall back on, the second request below has to fail as soon as the
    // primary ad is gone.
    adsdk::SetProfile(adsdk::Network::Secondary, "nofill");
    StartReady();
    int firstFailures = 0, secondFailures = 0;
    ads->ShowRewardedAdsCombined(nullptr, [&] { ++firstFailures; });
    engine.Frame();
    ASSERT_EQ(adsdk::ShowingAdKind(), "rewarded");
    adsdk::SetProfile(adsdk::Network::Primary, "nofill");  // the reload after the close fails
    adsdk::SkipRewarded();  // no reward: neither action, the failure action stays pending
    engine.RunFor(2);
    EXPECT_TRUE(ads->HasPendingFailureAction());
    ads->ShowRewardedAdsCombined(nullptr, [&] { ++secondFailures; });
    // The first action was dropped when the second request took its place, while the second ran
    // inside the call, with no frame in between.
    EXPECT_EQ(firstFailures, 0);
    EXPECT_EQ(secondFailures, 1);
}

}  // namespace
}  // namespace ads_test
