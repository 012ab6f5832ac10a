// The ad SDK stand-ins: answers arrive later and on the network's thread, profiles decide them,
// a showing ad stays until the user ends it, and everything is observed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/cross_thread_queue.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/adsdk/event_worker.h"
#include "platform/adsdk/primary_ads.h"
#include "platform/adsdk/secondary_ads.h"
#include "platform/adsdk/simulation.h"

namespace {

using adsdk::Network;

// Drives the ad simulation through a real engine, frame by frame, and collects what the engine
// observes about ads. Profiles, seed and native content are set through free functions and are not
// part of the fixture, so the constructor puts them back to known values before each test. Tests
// then change a profile, initialise a network, load and show ads, and run frames until the answers
// come.
class AdsdkTest : public ::testing::Test {
protected:
    AdsdkTest() {
        adsdk::SetProfiles("fill", "fill");
        adsdk::SetSeed(7);
        adsdk::SetNativeAdContent({});
        // Other kinds of observation are dropped, so the list holds ad events only, in the order
        // they were reported.
        engine.AddObserver([this](const engine::Observation& o) {
            if (o.kind == "ad") observed.push_back(o.detail);
        });
    }

    // Compares the whole text, extras included: a load sent with npa=1 is not found under "primary
    // interstitial load unit/i" alone.
    bool Saw(const std::string& detail) const {
        return std::find(observed.begin(), observed.end(), detail) != observed.end();
    }

    // Runs frames until the condition holds, at most `seconds` of simulated time.
    template <class F> bool RunUntil(F condition, double seconds = 30) {
        // The limit counts the engine's clock, not real time. A condition that already holds runs
        // no frame at all, and the last look at it after the loop decides the result.
        const double end = engine.GetTime().time + seconds;
        while (!condition() && engine.GetTime().time < end) engine.Frame();
        return condition();
    }

    void InitPrimary() {
        bool done = false;
        adsdk::PrimaryAds::Initialize([&done](const adsdk::InitializationStatus&) { done = true; });
        // In a helper, ASSERT_TRUE leaves only the helper: the test goes on after a failed
        // initialisation, with the failure recorded.
        ASSERT_TRUE(RunUntil([&] { return done; }));
    }

    std::vector<std::string> observed;  // outlives the engine, whose teardown still reports
    engine::Engine engine{engine::EngineOptions{}};
    const std::thread::id mainThread = std::this_thread::get_id();
};

// ---------------------------------------------------------------------------------------------
// Primary network

TEST_F(AdsdkTest, InitialisationCompletesLaterOnTheNetworksThread) {
    // Atomic because the callback runs on another thread. It is set last there, so once it reads
    // true the plain raisedOn has been written.
    std::atomic<bool> done{false};
    std::thread::id raisedOn;
    adsdk::PrimaryAds::Initialize([&](const adsdk::InitializationStatus& status) {
        EXPECT_TRUE(status.ready);
        raisedOn = std::this_thread::get_id();
        done = true;
    });
    // No frame has run yet, so this shows that Initialize itself never calls back.
    EXPECT_FALSE(done);
    EXPECT_FALSE(adsdk::PrimaryAds::IsInitialized());
    ASSERT_TRUE(RunUntil([&] { return done.load(); }, 1));
    EXPECT_NE(raisedOn, mainThread);
    EXPECT_TRUE(adsdk::PrimaryAds::IsInitialized());
    EXPECT_TRUE(Saw("primary init"));
    EXPECT_TRUE(Saw("primary initialized"));
}

TEST_F(AdsdkTest, OffProfileNeverInitialisesAndNeverAnswersALoad) {
    adsdk::SetProfile(Network::Primary, "off");
    bool done = false;
    adsdk::PrimaryAds::Initialize([&done](const adsdk::InitializationStatus&) { done = true; });
    adsdk::InterstitialAd ad("unit/i");
    int answers = 0;
    ad.OnAdLoaded.AddListener([&answers] { ++answers; }).Detach();
    ad.OnAdFailedToLoad.AddListener([&answers](const adsdk::AdError&) { ++answers; }).Detach();
    ad.LoadAd({});
    // A full minute of simulated time, to tell an answer that never comes from one that is merely
    // late.
    engine.RunFor(60);
    EXPECT_FALSE(done);
    EXPECT_EQ(answers, 0);
}

TEST_F(AdsdkTest, ALoadIsAnsweredAfterTheLatencyNeverInsideTheCall) {
    InitPrimary();
    // Works on a copy of the named profile, so only this test's network gets the changed latency
    // and "fill" itself stays as it is.
    adsdk::Profile profile = *adsdk::ProfileNamed("fill");
    profile.loadLatency = 0;  // even without latency the answer waits for a frame
    adsdk::SetProfile(Network::Primary, profile);
    adsdk::InterstitialAd ad("unit/i");
    std::atomic<int> loaded{0};
    std::thread::id raisedOn;
    ad.OnAdLoaded
        .AddListener([&] {
            raisedOn = std::this_thread::get_id();
            ++loaded;
        })
        .Detach();
    ad.LoadAd(adsdk::AdRequest{}.AddExtra("npa", "1"));
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(ad.IsLoaded());
    // A single frame is enough once the latency is zero, which pins the earliest moment an answer
    // may arrive.
    engine.Frame();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_NE(raisedOn, mainThread);
    EXPECT_TRUE(Saw("primary interstitial load unit/i npa=1"));
    EXPECT_TRUE(Saw("primary interstitial loaded unit/i"));
}

TEST_F(AdsdkTest, LoadsBeforeInitialisationWaitForIt) {
    adsdk::RewardedAd ad("unit/r");
    bool loaded = false;
    ad.OnAdLoaded.AddListener([&loaded] { loaded = true; }).Detach();
    ad.LoadAd({});
    // Far longer than the one second allowed after initialisation below, so the missing answer
    // comes from the wait for initialisation and not from the latency.
    engine.RunFor(2);
    EXPECT_FALSE(loaded);
    InitPrimary();
    // No second LoadAd is made: the load asked for earlier is kept and answered now.
    EXPECT_TRUE(RunUntil([&] { return loaded; }, 1));
}

TEST_F(AdsdkTest, ProfilesDecideTheOutcome) {
    // What one profile should have led to after six seconds. Both flags are false for "slow",
    // whose answer is still to come by then.
    struct Case {
        const char* profile;
        bool loadedWithin6s;
        bool failed;
    };
    for (Case c :
         {Case{"fill", true, false}, Case{"nofill", false, true}, Case{"slow", false, false}}) {
        SCOPED_TRACE(c.profile);
        // Initialises under "fill" in each round, so that the profile under test decides the load
        // and nothing else.
        adsdk::SetProfile(Network::Primary, "fill");
        InitPrimary();
        ASSERT_TRUE(adsdk::SetProfile(Network::Primary, c.profile));
        adsdk::InterstitialAd ad("unit/i");
        bool loaded = false, failed = false;
        ad.OnAdLoaded.AddListener([&loaded] { loaded = true; }).Detach();
        ad.OnAdFailedToLoad.AddListener([&failed](const adsdk::AdError&) { failed = true; })
            .Detach();
        ad.LoadAd({});
        engine.RunFor(6);
        EXPECT_EQ(loaded, c.loadedWithin6s);
        EXPECT_EQ(failed, c.failed);
    }
    // An unknown name is refused and the profile in force stays, here "slow" from the last round.
    EXPECT_FALSE(adsdk::SetProfile(Network::Primary, "sometimes"));
    EXPECT_EQ(adsdk::GetProfile(Network::Primary).name, "slow");
    // One bad name refuses the pair as a whole: the primary network stays on "slow" although
    // "fill" is a known profile.
    EXPECT_FALSE(adsdk::SetProfiles("fill", "bogus"));
    EXPECT_EQ(adsdk::GetProfile(Network::Primary).name, "slow");
}

// The outcomes of `flaky` loads, in order, for one seed.
std::vector<bool> FlakyOutcomes(std::uint64_t seed, int count) {
    // Seed and profile are set before the engine exists, so each call starts from the same state,
    // and two calls with one seed can be compared.
    adsdk::SetSeed(seed);
    adsdk::SetProfiles("flaky", "fill");
    engine::Engine e{engine::EngineOptions{}};
    bool initialised = false;
    adsdk::PrimaryAds::Initialize([&](const adsdk::InitializationStatus&) { initialised = true; });
    e.RunFor(1);
    EXPECT_TRUE(initialised);
    std::vector<bool> outcomes;
    // Keeps every ad until the end of the function. Declared after the engine, the ads are
    // destroyed before it.
    std::vector<std::unique_ptr<adsdk::InterstitialAd>> ads;
    for (int i = 0; i < count; ++i) {
        ads.push_back(std::make_unique<adsdk::InterstitialAd>("unit/" + std::to_string(i)));
        ads.back()->LoadAd({});
        // Each load gets its second before the next one starts, so the outcomes are drawn one at a
        // time and in order.
        e.RunFor(1);
        outcomes.push_back(ads.back()->IsLoaded());
    }
    return outcomes;
}

TEST(AdsdkFlaky, ASeededShareFailsTheSameWayEveryRun) {
    const auto first = FlakyOutcomes(42, 40);
    const auto again = FlakyOutcomes(42, 40);
    const auto other = FlakyOutcomes(43, 40);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Of 40 loads between 9 and 31 must fill. The bounds only show that both outcomes happen in
    // real numbers; they do not pin the exact share.
    const auto fills = std::count(first.begin(), first.end(), true);
    EXPECT_GT(fills, 8);
    EXPECT_LT(fills, 32);
    // This test has no fixture, so it puts the profiles back itself for whatever runs next.
    adsdk::SetProfiles("fill", "fill");
}

TEST_F(AdsdkTest, AShowingInterstitialStaysUntilClosed) {
    InitPrimary();
    adsdk::InterstitialAd ad("unit/i");
    std::atomic<int> closed{0};
    ad.OnAdClosed.AddListener([&closed] { ++closed; }).Detach();
    ad.LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad.IsLoaded(); }));
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
    ad.Show();
    EXPECT_EQ(adsdk::ShowingAdKind(), "interstitial");
    // IsLoaded drops on Show and not on close, so showing the same ad again takes a new load.
    EXPECT_FALSE(ad.IsLoaded());  // an ad shows once
    engine.RunFor(30);
    EXPECT_EQ(adsdk::ShowingAdKind(), "interstitial");
    // The refused call must leave the ad where it is, which the successful close on the next line
    // confirms.
    EXPECT_FALSE(adsdk::WatchRewarded());  // not a rewarded ad
    EXPECT_TRUE(adsdk::CloseShowingAd());
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
    EXPECT_EQ(closed, 0);  // the event comes with the next frame
    engine.Frame();
    EXPECT_EQ(closed, 1);
    // With nothing on screen the call reports false, so callers can tell whether they ended an ad.
    EXPECT_FALSE(adsdk::CloseShowingAd());
    EXPECT_TRUE(Saw("primary interstitial show unit/i"));
    EXPECT_TRUE(Saw("primary interstitial close unit/i"));
}

TEST_F(AdsdkTest, RewardedAdsRewardOnlyWhenWatched) {
    InitPrimary();
    for (bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "watched" : "skipped");
        adsdk::RewardedAd ad("unit/r");
        std::vector<std::string> events;
        ad.OnUserEarnedReward
            .AddListener([&events](const adsdk::Reward&) { events.push_back("reward"); })
            .Detach();
        ad.OnAdClosed.AddListener([&events] { events.push_back("closed"); }).Detach();
        ad.LoadAd({});
        ASSERT_TRUE(RunUntil([&] { return ad.IsLoaded(); }));
        ad.Show();
        EXPECT_EQ(adsdk::ShowingAdKind(), "rewarded");
        // Both ways of ending the ad return true; only the events that follow tell them apart.
        EXPECT_TRUE(watch ? adsdk::WatchRewarded() : adsdk::SkipRewarded());
        engine.Frame();
        // The order counts: the reward is heard before the close, so code that reacts to the close
        // can already know whether the user earned it.
        EXPECT_EQ(events, (watch ? std::vector<std::string>{"reward", "closed"}
                                 : std::vector<std::string>{"closed"}));
    }
}

TEST_F(AdsdkTest, OnlyOneAdShowsAtATime) {
    InitPrimary();
    adsdk::InterstitialAd first("unit/a");
    adsdk::InterstitialAd second("unit/b");
    first.LoadAd({});
    second.LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return first.IsLoaded() && second.IsLoaded(); }));
    first.Show();
    second.Show();
    // The refused Show changes nothing: the first ad keeps the screen, and the second stays loaded
    // and can be shown later.
    EXPECT_EQ(adsdk::CurrentShowingAd()->unit, "unit/a");
    EXPECT_TRUE(second.IsLoaded());
    EXPECT_TRUE(Saw("primary interstitial show-refused unit/b"));
}

// Covers two ways for an ad to go while its load is pending: Destroy on an object that lives on,
// and freeing the object itself.
TEST_F(AdsdkTest, ADestroyedOrDroppedAdRaisesNothing) {
    InitPrimary();
    int raised = 0;
    {
        adsdk::InterstitialAd destroyed("unit/d");
        destroyed.OnAdLoaded.AddListener([&raised] { ++raised; }).Detach();
        destroyed.LoadAd({});
        destroyed.Destroy();
        auto dropped = std::make_unique<adsdk::InterstitialAd>("unit/x");
        dropped->OnAdLoaded.AddListener([&raised] { ++raised; }).Detach();
        dropped->LoadAd({});
        dropped.reset();
        // Runs inside the block so that the destroyed ad still exists while its answer would be
        // due.
        engine.RunFor(2);
    }
    EXPECT_EQ(raised, 0);
}

TEST_F(AdsdkTest, BannerShowsWhenLoadedAndFollowsHideShowDestroy) {
    InitPrimary();
    auto banner = std::make_unique<adsdk::BannerView>("unit/b", adsdk::AdSize::Banner,
                                                      adsdk::AdPosition::Bottom);
    std::atomic<bool> loaded{false};
    banner->OnBannerAdLoaded.AddListener([&loaded] { loaded = true; }).Detach();
    banner->Show();  // before loading: nothing to show
    EXPECT_FALSE(adsdk::IsBannerShown());
    banner->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return loaded.load(); }));
    EXPECT_TRUE(adsdk::IsBannerShown());
    banner->Hide();
    EXPECT_FALSE(adsdk::IsBannerShown());
    banner->Show();
    EXPECT_TRUE(adsdk::IsBannerShown());

    std::atomic<bool> closed{false};
    banner->OnBannerAdClosed.AddListener([&closed] { closed = true; }).Detach();
    // Stands for the user coming back from the page a banner press opened. The closed event
    // follows in the next frame.
    EXPECT_TRUE(adsdk::ReturnFromBannerPage());
    engine.Frame();
    EXPECT_TRUE(closed);

    banner.reset();  // letting go takes it off the screen, quietly
    EXPECT_FALSE(adsdk::IsBannerShown());
    // What is missing here matters as well: neither the Show before loading nor the final reset
    // leaves a line of its own.
    const std::vector<std::string> expected{
        "primary banner load unit/b",  "primary banner loaded unit/b",
        "primary banner shown unit/b", "primary banner hidden unit/b",
        "primary banner shown unit/b", "primary banner closed unit/b"};
    std::vector<std::string> banners;
    // Leaves out the lines about initialisation and keeps the order of the rest. rfind with
    // position 0 is a test for the start of the text.
    std::copy_if(observed.begin(), observed.end(), std::back_inserter(banners),
                 [](const std::string& d) { return d.rfind("primary banner", 0) == 0; });
    EXPECT_EQ(banners, expected);
}

TEST_F(AdsdkTest, AnEmptyUnitIdFailsToLoad) {
    InitPrimary();
    adsdk::InterstitialAd ad("");
    std::string message;
    ad.OnAdFailedToLoad.AddListener([&message](const adsdk::AdError& e) { message = e.message; })
        .Detach();
    ad.LoadAd({});
    // The error text doubles as the signal: it stays empty until the failure event has come, even
    // though the profile in force is "fill".
    ASSERT_TRUE(RunUntil([&] { return !message.empty(); }));
    EXPECT_EQ(message, "Invalid ad unit id");
}

TEST_F(AdsdkTest, NativeAdsCarryTheirContentAndRegisterObjectsWithColliders) {
    InitPrimary();
    adsdk::NativeAdContent content;
    // Leaves one part out and changes another, to see that both reach the ad while the headline
    // keeps its default.
    content.store = std::nullopt;
    content.starRating = 3.5;
    adsdk::SetNativeAdContent(content);
    auto loader = adsdk::AdLoader::Builder("unit/n").ForNativeAd().Build();
    std::shared_ptr<adsdk::NativeAd> ad;
    loader->OnNativeAdLoaded
        .AddListener([&ad](std::shared_ptr<adsdk::NativeAd> a) { ad = std::move(a); })
        .Detach();
    loader->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad != nullptr; }));
    EXPECT_FALSE(ad->GetStore());
    EXPECT_DOUBLE_EQ(ad->GetStarRating(), 3.5);
    EXPECT_EQ(ad->GetHeadlineText(), content.headline);

    auto& withCollider = engine.GetScene().CreateObject("icon");
    withCollider.AddComponent<engine::LayoutRect>();
    withCollider.AddComponent<engine::BoxCollider>();
    auto& bare = engine.GetScene().CreateObject("headline");
    // An object can be registered only when it has a collider. The bare one and the null pointer
    // are refused with false.
    EXPECT_TRUE(ad->RegisterIconImageObject(&withCollider));
    EXPECT_FALSE(ad->RegisterHeadlineTextObject(&bare));
    EXPECT_FALSE(ad->RegisterBodyTextObject(nullptr));
    // Returns how many of the objects were accepted, here one of two.
    EXPECT_EQ(ad->RegisterImageObjects({&withCollider, &bare}), 1);
    // The same object counts once as icon and once as image; the refused ones leave no entry.
    EXPECT_EQ(ad->Registered().size(), 2u);

    // The same unit without ForNativeAd: the loader is built all the same, and the mistake shows
    // only as a failed load.
    auto notNative = adsdk::AdLoader::Builder("unit/n").Build();
    bool failed = false;
    notNative->OnAdFailedToLoad.AddListener([&failed](const adsdk::AdError&) { failed = true; })
        .Detach();
    notNative->LoadAd({});
    EXPECT_TRUE(RunUntil([&] { return failed; }));
}

TEST_F(AdsdkTest, RequestsAreRecordedWithTheirExtras) {
    // The record is not part of the fixture and may still hold requests from earlier tests, which
    // would upset the count below.
    adsdk::ClearRequests();
    adsdk::BannerView banner("unit/b", adsdk::AdSize::Banner, adsdk::AdPosition::Bottom);
    banner.LoadAd(adsdk::AdRequest{}.AddExtra("npa", "0"));
    adsdk::AdLoader::Builder("unit/n").ForNativeAd().Build()->LoadAd({});
    // No frame has run and the network was never initialised: a request is recorded at the call,
    // not when it is answered.
    auto requests = adsdk::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, "banner");
    EXPECT_EQ(requests[0].extras.at("npa"), "0");
    EXPECT_EQ(requests[1].kind, "native");
    EXPECT_TRUE(requests[1].extras.empty());
}

TEST_F(AdsdkTest, TheExecutorRunsActionsInTheNextFrameOnTheMainThread) {
    std::vector<int> ran;
    std::thread::id ranOn;
    adsdk::EventExecutor::RunOnMainThread([&] {
        ran.push_back(1);
        ranOn = std::this_thread::get_id();
        // An action queued by a running action waits for the following frame, so one that keeps
        // queueing itself cannot hold up a frame for ever.
        adsdk::EventExecutor::RunOnMainThread([&] { ran.push_back(2); });  // the frame after
    });
    EXPECT_TRUE(ran.empty());
    engine.Frame();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(ranOn, mainThread);
    engine.Frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------------------------
// Secondary network

struct RecordingListener : adsdk::IInitializationListener,
                           adsdk::ILoadListener,
                           adsdk::IShowListener {
    // One text per call, in the order heard, such as "loaded Interstitial_Android". Tests compare
    // the whole list, so an extra call fails them as surely as a missing one.
    std::vector<std::string> calls;
    // The thread of each call, at the same index as its text in calls. Clearing only one of the
    // two lists breaks that pairing.
    std::vector<std::thread::id> threads;
    void Note(std::string call) {
        calls.push_back(std::move(call));
        threads.push_back(std::this_thread::get_id());
    }
    void OnInitializationComplete() override { Note("init"); }
    void OnInitializationFailed(adsdk::InitializationError, const std::string&) override {
        Note("init-failed");
    }
    void OnAdLoaded(const std::string& p) override { Note("loaded " + p); }
    // The error code and message are dropped; the tests that use this listener compare only the
    // kind of event and the placement.
    void OnAdFailedToLoad(const std::string& p, adsdk::LoadError, const std::string&) override {
        Note("failed " + p);
    }
    void OnShowFailure(const std::string& p, adsdk::ShowError, const std::string&) override {
        Note("show-failed " + p);
    }
    void OnShowStart(const std::string& p) override { Note("start " + p); }
    void OnShowClick(const std::string& p) override { Note("click " + p); }
    // The state becomes the last word, as in "complete Rewarded_Android skipped", so one
    // comparison covers both placement and outcome.
    void OnShowComplete(const std::string& p, adsdk::ShowCompletionState s) override {
        Note("complete " + p + " " + adsdk::ToString(s));
    }
};

TEST_F(AdsdkTest, SecondaryListenersHearOnTheMainThreadInALaterFrame) {
    RecordingListener listener;
    adsdk::SecondaryAds::Initialize("game", true, &listener);
    adsdk::SecondaryAds::Load("Interstitial_Android", &listener);  // held until initialised
    // A placement the network does not know. It fails through the listener like any other load,
    // after the answers to the calls made before it.
    adsdk::SecondaryAds::Load("Nowhere", &listener);
    EXPECT_TRUE(listener.calls.empty());
    engine.RunFor(2);
    EXPECT_TRUE(adsdk::SecondaryAds::IsInitialized());
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"init", "loaded Interstitial_Android", "failed Nowhere"}));
    for (auto id : listener.threads) EXPECT_EQ(id, mainThread);

    // The refusal comes as a listener call too, and it does not stop the Show that follows on
    // another placement.
    adsdk::SecondaryAds::Show("Rewarded_Android", &listener);  // not loaded
    adsdk::SecondaryAds::Show("Interstitial_Android", &listener);
    EXPECT_EQ(adsdk::ShowingAdKind(), "interstitial");
    engine.RunFor(0.1);
    EXPECT_TRUE(adsdk::CloseShowingAd());
    engine.RunFor(0.1);
    EXPECT_EQ(
        std::vector<std::string>(listener.calls.begin() + 3, listener.calls.end()),
        (std::vector<std::string>{"show-failed Rewarded_Android", "start Interstitial_Android",
                                  "complete Interstitial_Android completed"}));
}

TEST_F(AdsdkTest, SecondaryRewardedCompletesOnlyWhenWatched) {
    RecordingListener listener;
    adsdk::SecondaryAds::Initialize("game", true, &listener);
    struct Case {
        // The call that ends the ad; all three candidates take nothing and return whether there
        // was an ad to end.
        bool (*end)();
        const char* state;
    };
    // Closing a rewarded ad counts as skipping it: only watching gives "completed".
    for (Case c : {Case{adsdk::WatchRewarded, "completed"}, Case{adsdk::SkipRewarded, "skipped"},
                   Case{adsdk::CloseShowingAd, "skipped"}}) {
        SCOPED_TRACE(c.state);
        listener.calls.clear();
        // In the first round this load goes out before initialisation has finished and is held
        // until then; later rounds find the network ready.
        adsdk::SecondaryAds::Load("Rewarded_Android", &listener);
        engine.RunFor(2);
        adsdk::SecondaryAds::Show("Rewarded_Android", &listener);
        engine.RunFor(0.1);
        EXPECT_EQ(adsdk::ShowingAdKind(), "rewarded");
        EXPECT_TRUE(c.end());
        engine.RunFor(0.1);
        EXPECT_EQ(listener.calls.back(), std::string("complete Rewarded_Android ") + c.state);
    }
}

TEST_F(AdsdkTest, SecondaryAnswersToAListenerThatIsGoneAreDropped) {
    auto listener = std::make_unique<RecordingListener>();
    adsdk::SecondaryAds::Initialize("game", true, listener.get());
    adsdk::SecondaryAds::Load("Interstitial_Android", listener.get());
    // Both answers, to the initialisation and to the load, are still pending when their listener
    // goes.
    listener.reset();
    engine.RunFor(2);  // must not reach the freed listener (ASan would say so)
    SUCCEED();
}

TEST_F(AdsdkTest, SecondaryInitialisationWithoutAGameIdFails) {
    RecordingListener listener;
    adsdk::SecondaryAds::Initialize("", true, &listener);
    engine.RunFor(1);
    // A single call is expected: the failure is reported once and no "init" comes before or after
    // it.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"init-failed"});
    EXPECT_FALSE(adsdk::SecondaryAds::IsInitialized());
}

TEST_F(AdsdkTest, SecondaryBannerAndMetaData) {
    RecordingListener listener;
    adsdk::SecondaryAds::Initialize("game", true, &listener);
    int loads = 0;
    // The pair holds the callback for success and the one for failure. Either may be null, and the
    // load further down passes neither.
    adsdk::SecondaryBanner::Load("Banner_Android", {[&loads] { ++loads; }, nullptr});
    engine.RunFor(1);
    EXPECT_EQ(loads, 1);
    // Loading alone puts nothing on screen; the secondary banner waits for its Show.
    EXPECT_FALSE(adsdk::IsBannerShown());
    adsdk::SecondaryBanner::Show("Banner_Android", {});
    EXPECT_TRUE(adsdk::IsBannerShown());
    adsdk::SecondaryBanner::Hide(false);
    EXPECT_FALSE(adsdk::IsBannerShown());

    std::string error;
    adsdk::SetProfile(Network::Secondary, "nofill");
    adsdk::SecondaryBanner::Load("Banner_Android",
                                 {nullptr, [&error](const std::string& m) { error = m; }});
    engine.RunFor(1);
    EXPECT_EQ(error, "No fill");

    adsdk::MetaData gdpr("gdpr");
    // Category and key are joined with a dot wherever they are written out: "gdpr" and "consent"
    // become "gdpr.consent" in the observation and in the requests.
    gdpr.Set("consent", "false");
    adsdk::SecondaryAds::SetMetaData(gdpr);
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("gdpr", "consent"), "false");
    EXPECT_TRUE(Saw("secondary metadata gdpr.consent=false"));
    // Every later request goes out with the metadata in force.
    adsdk::ClearRequests();
    adsdk::SecondaryAds::Load("Interstitial_Android", &listener);
    adsdk::SecondaryBanner::Load("Banner_Android", {});
    const auto requests = adsdk::Requests();
    // The network is still on "nofill" here, which does not matter, as requests are recorded
    // whatever their outcome.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests)
        EXPECT_EQ(r.extras, (std::map<std::string, std::string>{{"gdpr.consent", "false"}}));
    EXPECT_TRUE(Saw("secondary interstitial load Interstitial_Android gdpr.consent=false"));
}

// ---------------------------------------------------------------------------------------------
// Threads

// Thousands of loads, shows and closes whose events are raised on the networks' threads while the
// main thread keeps going; ThreadSanitizer runs this.
TEST_F(AdsdkTest, StressOfLoadsAndClosesOnTheNetworkThreads) {
    adsdk::Profile quick = *adsdk::ProfileNamed("flaky");
    // Short latencies let the answers to one round fall together with the calls of the next, which
    // is what the test is after.
    quick.loadLatency = 0.02;
    quick.initLatency = 0.02;
    adsdk::SetProfile(Network::Primary, quick);
    adsdk::SetProfile(Network::Secondary, quick);
    InitPrimary();
    RecordingListener listener;
    adsdk::SecondaryAds::Initialize("game", true, &listener);

    // Atomic because the ad events are raised on the network's thread. The count of shown ads
    // below is touched by the main thread alone and can be plain.
    std::atomic<int> loadedEvents{0}, failedEvents{0}, closedEvents{0};
    std::atomic<int> executorRuns{0};
    int shown = 0;
    constexpr int Rounds = 2000;
    for (int i = 0; i < Rounds; ++i) {
        // Seven unit ids in turn, and each round has its own ad, which is let go at the end of the
        // round.
        auto ad = std::make_shared<adsdk::InterstitialAd>("unit/" + std::to_string(i % 7));
        ad->OnAdLoaded.AddListener([&] { ++loadedEvents; }).Detach();
        ad->OnAdFailedToLoad.AddListener([&](const adsdk::AdError&) { ++failedEvents; }).Detach();
        ad->OnAdClosed
            .AddListener([&] {
                ++closedEvents;
                // Called from the network's thread, so this also tests handing work over to the
                // main thread under load.
                adsdk::EventExecutor::RunOnMainThread([&] { ++executorRuns; });
            })
            .Detach();
        ad->LoadAd({});
        adsdk::SecondaryAds::Load(i % 2 ? "Interstitial_Android" : "Rewarded_Android", &listener);
        engine.RunFrames(2);
        if (ad->IsLoaded()) {
            ad->Show();
            engine.Frame();
            adsdk::CloseShowingAd();
            ++shown;
        }
        // Lets the closed event come while the ad still exists; the end of the round frees it.
        engine.Frame();
    }
    // A few frames more, so that the actions the last rounds queued for the main thread have run
    // before they are counted.
    engine.RunFrames(5);
    // Every load must be answered, by exactly one of the two events if neither count is to make up
    // for the other.
    EXPECT_EQ(loadedEvents + failedEvents, Rounds);
    // More than 500 of the 2000 rounds must get as far as showing an ad, or the comparisons that
    // follow would prove little.
    EXPECT_GT(shown, Rounds / 4);
    EXPECT_EQ(closedEvents, shown);
    EXPECT_EQ(executorRuns, shown);
}

// An event raised on a network's thread for the main thread keeps the place of its hand-over in the
// queue, though the main thread does not wait for the worker; a network keeps one thread across
// engines, and both kinds of hand-over run there in the order given.
TEST(AdsdkEventWorker, EventsHandedOverWithoutWaitingReachTheMainThreadInHandOverOrder) {
    auto& worker = adsdk::detail::EventWorker::Shared("test network");
    // Asking again under the same name gives the same worker and so the same thread.
    EXPECT_EQ(&worker, &adsdk::detail::EventWorker::Shared("test network"));
    std::thread::id workerThread;
    // Blocks until the function has run, which is why the plain variable may be read on the next
    // line.
    worker.RunAndWait([&] { workerThread = std::this_thread::get_id(); });
    EXPECT_NE(workerThread, std::this_thread::get_id());

    engine::CrossThreadQueue queue;
    std::vector<std::string> heard;  // main thread only
    // Sized beforehand, so the worker writes into its own slot and the vector never has to move.
    std::vector<std::thread::id> raisedOn(3);
    for (int i = 0; i < 3; ++i) {
        queue.Post([&heard, i] { heard.push_back("main " + std::to_string(i)); });
        // The outer function runs on the worker, and the one it returns runs on the main thread,
        // in Drain.
        worker.RaiseThenPost(
            [&, i]() -> std::function<void()> {
                raisedOn[i] = std::this_thread::get_id();
                return [&heard, i] { heard.push_back("raised " + std::to_string(i)); };
            },
            queue);
    }
    queue.Drain();  // waits, where it must, for a raise the worker has not got to
    // A place in the queue is taken at the hand-over, so "raised 0" comes before "main 1" however
    // late the worker gets to it.
    EXPECT_EQ(heard, (std::vector<std::string>{"main 0", "raised 0", "main 1", "raised 1", "main 2",
                                               "raised 2"}));
    for (auto id : raisedOn) EXPECT_EQ(id, workerThread);
}

TEST(AdsdkShutdown, AnEngineGoesWithAnswersAndShowsPending) {
    // Runs 0 to 49 frames before the engine goes, so the teardown meets the initialisation, the
    // loads and a shown ad at different stages.
    for (int i = 0; i < 50; ++i) {
        engine::Engine e{engine::EngineOptions{}};
        // The callback may be null; initialisation goes ahead without anyone being told.
        adsdk::PrimaryAds::Initialize(nullptr);
        adsdk::InterstitialAd ad("unit/i");
        ad.LoadAd({});
        adsdk::RewardedAd rewarded("unit/r");
        rewarded.LoadAd({});
        e.RunFrames(i);
        // The ad is not closed here: leaving the scope destroys both ads first and then the
        // engine.
        if (ad.IsLoaded()) ad.Show();
    }
    // An ad left showing must not outlast its engine, or the next test could not show one of its
    // own.
    EXPECT_EQ(adsdk::ShowingAdKind(), "none");
}

}  // namespace
