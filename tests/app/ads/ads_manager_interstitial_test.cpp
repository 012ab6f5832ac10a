// Interstitials: the 10-second rule, the one pending finish action, the secondary network standing
// in, and the loading screen's bounded first-run wait.
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace ads_test {
namespace {

// A finish action that counts its runs and notes the engine time of the last one.
struct Finish {
    int runs = 0;
    double at = -1;
    Maroway::Ads::AdsManager::Action Action() {
        return [this] {
            ++runs;
            at = engine::Engine::Current().GetTime().time;
        };
    }
};

class InterstitialTest : public AdsFixture {
protected:
    void PassInterval() { engine.RunFor(10.1); }
    bool PrimaryInterstitialLoaded() const {
        return Saw("primary interstitial loaded test/interstitial");
    }
};

TEST_F(InterstitialTest, WithinTenSecondsOfStartUpNothingShowsAndTheActionRunsAtOnce) {
    StartReady();
    ASSERT_TRUE(PrimaryInterstitialLoaded());
    log.Clear();
    Finish finish;
    ads->ShowAdmobInterstitial(finish.Action());
    EXPECT_EQ(finish.runs, 1);
    EXPECT_EQ(CountLog("CTD: "), 1);
    engine.RunFor(1);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
    EXPECT_FALSE(ads->HasPendingFinishAction());
}

TEST_F(InterstitialTest, CtdLineCarriesTheElapsedSeconds) {
    StartReady();
    log.Clear();
    ads->ShowAdmobInterstitial();
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    const double elapsed = std::stod(lines[0].text.substr(5));
    EXPECT_NEAR(elapsed, Now() - 1.0 / 60, 0.001);  // start-up noted the time in its first frame
}

TEST_F(InterstitialTest, ALoadedInterstitialShowsAndTheActionRunsWhenTheUserClosesIt) {
    StartReady();
    PassInterval();
    Finish finish;
    ads->ShowAdmobInterstitial(finish.Action());
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");  // the show is queued on the executor
    engine.Frame();
    ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
    EXPECT_EQ(adsdk::CurrentShowingAd()->network, adsdk::Network::Primary);
    engine.RunFor(20);
    EXPECT_EQ(finish.runs, 0);  // the screen changes only when the ad closes
    ASSERT_TRUE(adsdk::CloseShowingAd());
    ASSERT_TRUE(RunUntil([&] { return finish.runs > 0; }, 1));
    engine.RunFor(1);
    EXPECT_EQ(finish.runs, 1);

    // The shown one is disposed of; the next allowed call finds none, starts a new load and, with
    // the secondary network ready, shows its interstitial.
    const auto loadsBefore = RequestsOf("interstitial").size();
    Finish next;
    ads->ShowAdmobInterstitial(next.Action());
    ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
    EXPECT_EQ(adsdk::CurrentShowingAd()->network, adsdk::Network::Secondary);
    engine.Frame();
    EXPECT_EQ(RequestsOf("interstitial").size(), loadsBefore + 1);
    EXPECT_EQ(next.runs, 0);
    adsdk::CloseShowingAd();
    ASSERT_TRUE(RunUntil([&] { return next.runs > 0; }, 1));
}

TEST_F(InterstitialTest, ASecondCallFourSecondsLaterShowsNothing) {
    StartReady();
    PassInterval();
    Finish first, second;
    ads->ShowAdmobInterstitial(first.Action());
    engine.Frame();
    ASSERT_TRUE(adsdk::CloseShowingAd());
    engine.RunFor(4);
    EXPECT_EQ(first.runs, 1);
    ads->ShowAdmobInterstitial(second.Action());
    EXPECT_EQ(second.runs, 1);
    engine.RunFor(1);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

TEST_F(InterstitialTest, AReplacedFinishActionNeverRuns) {
    StartReady();
    PassInterval();
    Finish first, second;
    ads->ShowAdmobInterstitial(first.Action());
    engine.Frame();
    ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
    ads->ShowAdmobInterstitial(second.Action());  // less than 10 s after the queued show
    EXPECT_EQ(second.runs, 1);
    adsdk::CloseShowingAd();
    engine.RunFor(2);
    EXPECT_EQ(first.runs, 0);
    EXPECT_EQ(second.runs, 1);
}

TEST_F(InterstitialTest, AnInterstitialDisposedOfBeforeItsQueuedShowStillLetsTheNavigationGoOn) {
    StartReady();
    PassInterval();
    ads->CreateAndLoadInterstitial();  // queued first: disposes of the loaded interstitial
    Finish finish;
    ads->ShowAdmobInterstitial(finish.Action());  // still loaded now: its show is queued behind
    EXPECT_EQ(finish.runs, 0);
    engine.Frame();
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
    EXPECT_EQ(finish.runs, 1);  // nothing will close, so the finish action does not wait for it
    EXPECT_FALSE(ads->HasPendingFinishAction());
}

TEST_F(InterstitialTest, WithoutAnActionThePendingOneStays) {
    StartReady();
    PassInterval();
    Finish finish;
    ads->ShowAdmobInterstitial(finish.Action());
    engine.Frame();
    ads->ShowAdmobInterstitial();  // inside the interval, no action of its own: runs the pending one
    EXPECT_EQ(finish.runs, 1);
    adsdk::CloseShowingAd();
    engine.RunFor(1);
    EXPECT_EQ(finish.runs, 1);
}

TEST_F(InterstitialTest, NothingLoadedAnywhereRunsTheActionAndStillStartsTheInterval) {
    adsdk::SetProfiles("nofill", "nofill");
    StartReady();
    PassInterval();
    ASSERT_FALSE(PrimaryInterstitialLoaded());
    const auto loadsBefore = RequestsOf("interstitial").size();
    Finish first, second;
    ads->ShowAdmobInterstitial(first.Action());
    EXPECT_EQ(first.runs, 1);
    engine.Frame();  // the queued call disposes of the unloaded interstitial, loads nothing new
    EXPECT_EQ(RequestsOf("interstitial").size(), loadsBefore);
    engine.RunFor(5);
    ads->ShowAdmobInterstitial(second.Action());  // within 10 s of the first
    EXPECT_EQ(second.runs, 1);
    engine.RunFor(6);
    ads->ShowAdmobInterstitial();  // allowed again: finds none and creates a fresh one
    engine.Frame();
    EXPECT_EQ(RequestsOf("interstitial").size(), loadsBefore + 1);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

// ---------------------------------------------------------------------------------------------
// The loading screen's call: first run, nothing shown, bounded wait

TEST_F(InterstitialTest, LoadingScreenLeavesAtTheNextCheckAfterThePrimaryInterstitialLoads) {
    // Start-up waits 1 s; with these latencies the interstitial loads about 1.2 s after the call.
    adsdk::SetProfile(adsdk::Network::Primary, Quick("fill", 0.05, 0.1));
    double loadedAt = -1;
    engine.AddObserver([&](const engine::Observation& o) {
        if (o.detail == "primary interstitial loaded test/interstitial") loadedAt = o.time;
    });
    Start();
    const double calledAt = Now();
    Finish finish;
    ads->LoadAdmobInterstitial(false, finish.Action());
    ASSERT_TRUE(RunUntil([&] { return finish.runs > 0; }, 10));
    EXPECT_NEAR(loadedAt - calledAt, 1.2, 0.1);
    EXPECT_GE(finish.at, loadedAt);
    EXPECT_LE(finish.at - loadedAt, 0.1 + 2.0 / 60);
    EXPECT_FALSE(appCore->IsFirstAdRun());
    engine.RunFor(12);
    EXPECT_EQ(finish.runs, 1);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

TEST_F(InterstitialTest, LoadingScreenWithNothingLoadingWaitsTwoCountedWaits) {
    adsdk::SetProfiles("nofill", "nofill");
    Start();
    const double calledAt = Now();
    Finish finish;
    ads->LoadAdmobInterstitial(false, finish.Action());
    float primaryPeak = 0;  // waitTime when the primary routine gave up
    bool primaryPhase = true;
    while (finish.runs == 0 && Now() - calledAt < 10) {
        engine.Frame();
        if (primaryPhase && ads->WaitTime() < primaryPeak) primaryPhase = false;
        if (primaryPhase) primaryPeak = std::max(primaryPeak, ads->WaitTime());
    }
    ASSERT_EQ(finish.runs, 1);
    // Thirty 32-bit additions of 0.1 stay below 3: the routine gives up at its 31st check.
    float thirtyOneSteps = 0;
    for (int i = 0; i < 31; ++i) thirtyOneSteps += 0.1f;
    EXPECT_EQ(primaryPeak, thirtyOneSteps);
    EXPECT_NEAR(finish.at - calledAt, 2 * ads->popupDelay, 0.3);
    EXPECT_FALSE(appCore->IsFirstAdRun());
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

TEST_F(InterstitialTest, LoadingScreenTakesAReadySecondaryInterstitialAfterThePrimaryWait) {
    adsdk::SetProfile(adsdk::Network::Primary, "nofill");
    Start();
    const double calledAt = Now();
    Finish finish;
    ads->LoadAdmobInterstitial(false, finish.Action());
    ASSERT_TRUE(RunUntil([&] { return finish.runs > 0; }, 10));
    // The secondary one is ready long before: it ends the wait at the secondary routine's first check.
    EXPECT_NEAR(finish.at - calledAt, ads->popupDelay, 0.3);
    EXPECT_FALSE(appCore->IsFirstAdRun());
    engine.RunFor(1);
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");  // first run: shown whatever withShow says
}

TEST_F(InterstitialTest, AfterTheFirstRunWithoutInternetTheActionRunsAtOnce) {
    StartReady();
    appCore->SetIsFirstAdRun(false);
    Finish finish;
    ads->LoadAdmobInterstitial(true, finish.Action());
    EXPECT_EQ(finish.runs, 1);
    EXPECT_FALSE(ads->LoadingJob());
}

TEST_F(InterstitialTest, AfterTheFirstRunOnlineALoadedInterstitialIsShownWhenAllowed) {
    StartReady();
    appCore->SetIsFirstAdRun(false);
    appCore->SetIsInternetConnected(true);
    PassInterval();
    Finish finish;
    ads->LoadAdmobInterstitial(true, finish.Action());
    EXPECT_EQ(finish.runs, 0);
    engine.RunFrames(2);  // the job's first step, then the executor's show
    ASSERT_EQ(adsdk::ShowingAdKind(), "interstitial");
    EXPECT_EQ(finish.runs, 0);
    adsdk::CloseShowingAd();
    EXPECT_TRUE(RunUntil([&] { return finish.runs == 1; }, 1));
}

}  // namespace
}  // namespace ads_test
