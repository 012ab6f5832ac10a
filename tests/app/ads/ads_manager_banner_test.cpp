// The ads manager's start-up, consent and banner state machine, on the stand-in networks.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ads_fixture.h"
#include "platform/adsdk/secondary_ads.h"

namespace ads_test {
namespace {

using Banner = Maroway::Ads::AdsManager::BannerShown;

// ---------------------------------------------------------------------------------------------
// Consent restored at start-up

struct ConsentCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in its list.
    const char* name;
    // No value means the key is absent from the store. That differs from an empty string, which
    // counts as a stored answer.
    std::optional<std::string> storedNpa;
    std::optional<std::string> storedFallback;
    // "0" allows personalised ads and "1" asks for non-personalised ones.
    const char* npa;       // sent with every primary request
    const char* metadata;  // handed to the secondary network for "gdpr" and "privacy"
    // True when at least one of the two keys is absent; a stored value of any content counts as
    // answered.
    bool needConsentPage;
};

class ConsentRestoreTest : public AdsFixture, public ::testing::WithParamInterface<ConsentCase> {};

// Runs start-up over one stored state and checks the outcome at each place it surfaces: the
// manager's getters, the secondary network's metadata, the store and the recorded requests.
TEST_P(ConsentRestoreTest, StoredValuesDecideTheExtraAndTheMetadata) {
    const ConsentCase& c = GetParam();
    auto& prefs = engine.Prefs();
    // Consent is read during start-up, so the values must be in the store before StartReady.
    if (c.storedNpa) prefs.SetString("IsAdmobNpa", *c.storedNpa);
    if (c.storedFallback) prefs.SetString("IsFallbackAdsConsent", *c.storedFallback);

    StartReady();
    EXPECT_EQ(ads->AdmobNpa(), c.npa);
    EXPECT_EQ(ads->IsPersonalizeAdsAdmobAtStart(), std::string(c.npa) == "0");
    EXPECT_EQ(ads->IsPersonalizeAdsFallbackAtStart(), std::string(c.metadata) == "true");
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("gdpr", "consent"), c.metadata);
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("privacy", "consent"), c.metadata);
    EXPECT_EQ(ads->NeedShowConsentPage(), c.needConsentPage);

    // Start-up writes nothing to the store.
    EXPECT_EQ(prefs.HasKey("IsAdmobNpa"), c.storedNpa.has_value());
    EXPECT_EQ(prefs.HasKey("IsFallbackAdsConsent"), c.storedFallback.has_value());

    // Every primary request of the run carries the extra, and only it.
    ads->ShowBanner();
    // Gives the queued banner request time to run; the interstitial and rewarded requests were
    // already made during start-up.
    engine.RunFor(1);
    for (const char* kind : {"interstitial", "rewarded", "banner"}) {
        SCOPED_TRACE(kind);
        auto requests = RequestsOf(kind);
        // Without this check the loop below would pass on an empty list.
        ASSERT_FALSE(requests.empty());
        for (const auto& r : requests)
            EXPECT_EQ(r.extras, (std::map<std::string, std::string>{{"npa", c.npa}}));
    }
}

// Only the exact texts "0" and "true" grant consent. In UnexpectedValues, "yes" is not "0", so the
// extra is "1", and "1" is not "true", so the metadata is "false". Both keys exist, so no consent
// page is needed.
INSTANTIATE_TEST_SUITE_P(
    Stores, ConsentRestoreTest,
    ::testing::Values(ConsentCase{"Empty", std::nullopt, std::nullopt, "1", "false", true},
                      ConsentCase{"PrimaryOnly", "0", std::nullopt, "0", "false", true},
                      ConsentCase{"FallbackOnly", std::nullopt, "true", "1", "true", true},
                      ConsentCase{"BothGiven", "0", "true", "0", "true", false},
                      ConsentCase{"BothRefused", "1", "false", "1", "false", false},
                      ConsentCase{"CapitalTrueIsNotTrue", "0", "True", "0", "false", false},
                      ConsentCase{"UnexpectedValues", "yes", "1", "1", "false", false},
                      ConsentCase{"EmptyValues", "", "", "1", "false", false}),
    [](const ::testing::TestParamInfo<ConsentCase>& p) { return std::string(p.param.name); });

// Starts with personalised primary ads and refused fallback ads, then flips both while a banner is
// on screen. The store and the metadata change at once, but the primary extra changes only with a
// new request.
TEST_F(AdsFixture, ConsentWrittenLaterIsStoredAndTravelsWithTheNextRequestOnly) {
    engine.Prefs().SetString("IsAdmobNpa", "0");
    engine.Prefs().SetString("IsFallbackAdsConsent", "false");
    StartReady();
    ads->ShowBanner();
    ASSERT_TRUE(RunUntil([&] { return adsdk::IsBannerShown(); }, 2));

    ads->SetIsPersonalizeAdsAdmob(false);
    ads->SetIsPersonalizeAdsFallback(true);
    EXPECT_EQ(engine.Prefs().GetString("IsAdmobNpa"), "1");
    EXPECT_EQ(engine.Prefs().GetString("IsFallbackAdsConsent"), "true");
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("gdpr", "consent"), "true");
    EXPECT_EQ(adsdk::SecondaryAds::MetaDataValue("privacy", "consent"), "true");
    EXPECT_TRUE(ads->IsPersonalizeAdsAdmobAtStart());      // keeps its start-up value
    EXPECT_FALSE(ads->IsPersonalizeAdsFallbackAtStart());  // likewise

    // The banner on screen is not replaced; the next request carries the new value.
    ads->ShowBanner();
    engine.RunFor(1);
    auto banners = RequestsOf("banner");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].extras.at("npa"), "0");
    // Resetting the state makes the next ShowBanner ask for a new banner instead of finding one
    // already shown.
    ads->SetCurrentBanner(Banner::None);
    ads->ShowBanner();
    engine.Frame();
    banners = RequestsOf("banner");
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[1].extras.at("npa"), "1");
}

// Samples both sides of the one-second mark, at 0.9 and 1.1 seconds. At 1.1 the ids are taken and
// the SDK's initialisation has begun, but the manager is not ready until the SDK has answered.
TEST_F(AdsFixture, StartUpTakesTheIdsAfterOneSecondAndIsReadyAfterTheSdk) {
    Start();
    engine.RunFor(0.9);
    EXPECT_EQ(ads->AdmobConfigModel(), nullptr);
    EXPECT_FALSE(Saw("primary init"));
    engine.RunFor(0.2);
    EXPECT_NE(ads->AdmobConfigModel(), nullptr);
    EXPECT_TRUE(Saw("primary init"));
    EXPECT_FALSE(ads->IsAdmobReady());
    ASSERT_TRUE(RunUntil([&] { return ads->IsAdmobReady(); }, 1));
    engine.RunFor(1);
    // One request of each kind shows that becoming ready starts each preload once.
    EXPECT_EQ(RequestsOf("interstitial").size(), 1u);
    EXPECT_EQ(RequestsOf("rewarded").size(), 1u);
}

// The ids are taken even though the network never answers, so having ids does not imply being
// ready.
TEST_F(AdsFixture, PrimaryNetworkOffNeverBecomesReady) {
    adsdk::SetProfile(adsdk::Network::Primary, "off");
    Start();
    engine.RunFor(10);
    EXPECT_FALSE(ads->IsAdmobReady());
    EXPECT_NE(ads->AdmobConfigModel(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Banner

class BannerTest : public AdsFixture {
protected:
    // Clears what start-up recorded, so the tests count from zero. No consent is stored, which is
    // why the requests here carry npa=1.
    void SetUp() override {
        StartReady();
        adsdk::ClearRequests();
        observed.clear();
    }
    int BannerRequests() const { return static_cast<int>(RequestsOf("banner").size()); }
};

TEST_F(BannerTest, ShowRequestsThroughTheExecutorAndTheLoadedBannerShowsItself) {
    ads->ShowBanner();
    EXPECT_EQ(BannerRequests(), 0);  // queued on the executor, not made inside the call
    engine.Frame();
    EXPECT_EQ(BannerRequests(), 1);
    // The request has been made but nothing has loaded, so the state is still None; it changes
    // only when the banner shows.
    EXPECT_EQ(ads->CurrentBanner(), Banner::None);
    ASSERT_TRUE(RunUntil([&] { return ads->CurrentBanner() == Banner::AdMob; }, 2));
    EXPECT_TRUE(ads->IsAdmobBannerShown());
    EXPECT_TRUE(adsdk::IsBannerShown());
    EXPECT_TRUE(Saw("primary banner load test/banner npa=1"));
}

// The state is None until a load finishes, so the second call cannot tell that a banner is on its
// way. It destroys the pending view and makes a second request.
TEST_F(BannerTest, ShowTwiceBeforeTheLoadReplacesTheFirstView) {
    ads->ShowBanner();
    engine.Frame();
    ads->ShowBanner();
    engine.Frame();
    EXPECT_EQ(BannerRequests(), 2);
    EXPECT_EQ(CountObserved("primary banner destroyed"), 1);
    engine.RunFor(2);
    EXPECT_EQ(ads->CurrentBanner(), Banner::AdMob);
    EXPECT_EQ(CountObserved("primary banner shown"), 1);  // the first view never shows
}

// After one frame the view exists, so hiding can destroy it. The two seconds that follow would
// reveal a late load.
TEST_F(BannerTest, HideAfterTheExecutorRanDestroysTheLoadingBanner) {
    ads->ShowBanner();
    engine.Frame();
    ads->HideBanner();
    engine.RunFor(2);
    EXPECT_FALSE(adsdk::IsBannerShown());
    EXPECT_EQ(ads->CurrentBanner(), Banner::None);
    EXPECT_EQ(CountObserved("primary banner loaded"), 0);
    EXPECT_EQ(CountObserved("primary banner destroyed"), 1);
}

// The counterpart of the test above: with no frame in between, the view does not exist yet and
// hiding does not cancel the queued request.
TEST_F(BannerTest, HideBeforeTheExecutorRanLeavesTheQueuedRequestToShow) {
    ads->ShowBanner();
    ads->HideBanner();  // finds no view
    engine.RunFor(2);
    EXPECT_TRUE(adsdk::IsBannerShown());
    EXPECT_EQ(ads->CurrentBanner(), Banner::AdMob);
}

// A loaded banner is hidden and shown inside the call, with no frame needed. Two rounds, each
// followed by a second of frames, would expose an extra request or a destroyed view.
TEST_F(BannerTest, HideThenShowTogglesTheSameViewWithoutANewRequest) {
    ads->ShowBanner();
    ASSERT_TRUE(RunUntil([&] { return ads->CurrentBanner() == Banner::AdMob; }, 2));
    for (int i = 0; i < 2; ++i) {
        ads->HideBanner();
        EXPECT_FALSE(adsdk::IsBannerShown());
        EXPECT_FALSE(ads->IsAdmobBannerShown());
        ads->HideBanner();  // already hidden: nothing
        ads->ShowBanner();
        EXPECT_TRUE(adsdk::IsBannerShown());
        ads->ShowBanner();  // already shown: nothing
        engine.RunFor(1);
    }
    EXPECT_EQ(BannerRequests(), 1);
    EXPECT_EQ(CountObserved("primary banner destroyed"), 0);
}

// Closing resets the state to None but keeps the old view. The destroyed count tells the steps
// apart: 1 when the next show replaces that view, 2 when hiding drops the new one, and still 2
// when there is nothing left to hide.
TEST_F(BannerTest, AClosedBannerLeavesNoneAndTheNextCallsReplaceOrDestroyIt) {
    ads->ShowBanner();
    ASSERT_TRUE(RunUntil([&] { return ads->CurrentBanner() == Banner::AdMob; }, 2));
    ASSERT_TRUE(adsdk::ReturnFromBannerPage());
    ASSERT_TRUE(RunUntil([&] { return ads->CurrentBanner() == Banner::None; }, 1));

    ads->ShowBanner();  // replaces the view
    engine.Frame();
    EXPECT_EQ(BannerRequests(), 2);
    EXPECT_EQ(CountObserved("primary banner destroyed"), 1);
    ads->HideBanner();  // destroys the new one before it loads
    EXPECT_EQ(CountObserved("primary banner destroyed"), 2);
    ads->HideBanner();  // no view any more: nothing
    EXPECT_EQ(CountObserved("primary banner destroyed"), 2);
    engine.RunFor(2);
    EXPECT_FALSE(adsdk::IsBannerShown());
}

// Five seconds without a second request show that there is no automatic retry. After the failure
// one ShowBanner is enough to ask again, which makes two requests in total.
TEST_F(BannerTest, AFailedBannerIsNotRetriedUntilTheNextShow) {
    adsdk::SetProfile(adsdk::Network::Primary, Quick("nofill"));
    ads->ShowBanner();
    engine.RunFor(5);
    EXPECT_EQ(BannerRequests(), 1);
    EXPECT_EQ(ads->CurrentBanner(), Banner::None);
    adsdk::SetProfile(adsdk::Network::Primary, Quick("fill"));
    ads->ShowBanner();
    ASSERT_TRUE(RunUntil([&] { return ads->CurrentBanner() == Banner::AdMob; }, 2));
    EXPECT_EQ(BannerRequests(), 2);
}

// Selecting the secondary banner before the call sends ShowBanner to that network, so the count of
// primary requests stays at zero. Hiding it later keeps the selection.
TEST_F(BannerTest, TheSecondaryBannerIsUsedOnlyWhenACallerSelectsIt) {
    ads->SetCurrentBanner(Banner::FallbackAds);
    ads->ShowBanner();
    ads->HideBanner();  // before the load: it still shows when loaded
    ASSERT_TRUE(RunUntil([&] { return adsdk::IsBannerShown(); }, 3));
    EXPECT_EQ(BannerRequests(), 0);
    ads->HideBanner();
    EXPECT_FALSE(adsdk::IsBannerShown());
    EXPECT_EQ(ads->CurrentBanner(), Banner::FallbackAds);
}

// A short popupDelay hands over to the main menu before start-up has taken the ids: the banner
// asked for then waits for them; a HideBanner in the meantime has the last word.
struct EarlyBannerCase {
    const char* name;
    bool keys;
    // The calls run in order with one frame after each, all well within the second before the ids
    // are taken.
    std::vector<bool> calls;  // true: ShowBanner, false: HideBanner, each a frame apart
    // Primary banner requests expected once the ids have had time to arrive; before that there
    // must be none.
    int requests;
    bool shown;
    // True when start-up ends without ids, so the waiting banner is given up and one warning is
    // logged.
    bool dropped;  // with a warning
};

class EarlyBannerTest : public AdsFixture, public ::testing::WithParamInterface<EarlyBannerCase> {};

// Makes the calls while the ids are still missing and checks that nothing is requested. It then
// runs three seconds, past the one-second mark, and compares the requests, the banner on screen
// and the log with the case.
TEST_P(EarlyBannerTest, ABannerAskedForBeforeTheIdsWaitsForThem) {
    const EarlyBannerCase& c = GetParam();
    engine.Prefs().SetString("IsAdmobNpa", "0");
    Start(c.keys);
    for (bool show : c.calls) {
        show ? ads->ShowBanner() : ads->HideBanner();
        engine.Frame();  // the executor runs a queued request, still without ids
    }
    EXPECT_TRUE(RequestsOf("banner").empty());
    engine.RunFor(3);
    const auto banners = RequestsOf("banner");
    ASSERT_EQ(static_cast<int>(banners.size()), c.requests);
    // The case may expect no request at all, so the first entry is read only when there is one.
    if (!banners.empty()) {
        EXPECT_EQ(banners[0].unit, "test/banner");
        EXPECT_EQ(banners[0].extras.at("npa"), "0");
    }
    EXPECT_EQ(adsdk::IsBannerShown(), c.shown);
    EXPECT_EQ(CountLog("Primary ad requests skipped: the scene sets no ad unit ids"),
              c.dropped ? 1 : 0);
    // A banner that waits for its ids must not also be logged as skipped, not even in the case
    // without ids.
    EXPECT_EQ(CountLog("Banner request skipped"), 0);
}

// Repeated early calls merge: ShownTwice ends in one request, not two. In ShownThenHidden the hide
// cancels the waiting banner, unlike a hide after start-up, which leaves a queued request to run.
// HiddenThenShown shows that an earlier hide does not block a later show.
INSTANTIATE_TEST_SUITE_P(
    Ads, EarlyBannerTest,
    ::testing::Values(EarlyBannerCase{"Shown", true, {true}, 1, true, false},
                      EarlyBannerCase{"ShownTwice", true, {true, true}, 1, true, false},
                      EarlyBannerCase{"ShownThenHidden", true, {true, false}, 0, false, false},
                      EarlyBannerCase{"HiddenThenShown", true, {false, true}, 1, true, false},
                      EarlyBannerCase{"NoIdsInTheScene", false, {true}, 0, false, true}),
    [](const ::testing::TestParamInfo<EarlyBannerCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ads_test
