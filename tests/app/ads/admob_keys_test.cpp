// The ad unit ids record and the working copy handed out at creation.
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace ads_test {
namespace {

// Each field gets a different letter, so a swapped or skipped field shows up in the joined text.
AdmobKeysConfigModel Letters() {
    AdmobKeysConfigModel m;
    m.Version = "a";
    m.AppId = "b";
    m.BannerId = "c";
    m.InterstitialAdId = "d";
    m.RewardedAdId = "e";
    m.NativeAdId = "f";
    return m;
}

TEST(AdmobKeysConfigModelTest, TextFormJoinsTheSixFieldsInOrder) {
    EXPECT_EQ(Letters().ToString(), "a\nb\nc\nd\ne\nf");
    EXPECT_EQ(AdmobKeysConfigModel{}.ToString(), "\n\n\n\n\n");
    // Clearing the first and last fields checks that the outer separators stay: the text still has
    // five line breaks, so each value keeps its position.
    AdmobKeysConfigModel gaps = Letters();
    gaps.Version.clear();
    gaps.NativeAdId.clear();
    EXPECT_EQ(gaps.ToString(), "\nb\nc\nd\ne\n");
}

// Equal text first proves that all fields were copied; the write to the clone then proves that the
// two share no storage.
TEST(AdmobKeysConfigModelTest, CloneIsASeparateCopyOfEveryField) {
    const AdmobKeysConfigModel original = Letters();
    auto clone = original.Clone();
    EXPECT_EQ(clone->ToString(), original.ToString());
    clone->BannerId = "changed";
    EXPECT_EQ(original.BannerId, "c");
}

using AdmobKeysInitializerTest = AdsFixture;

TEST_F(AdmobKeysInitializerTest, TheWorkingCopyIsSeparateAndTheAdsManagerSeesItsChanges) {
    StartReady();
    ASSERT_NE(keys->ActualAppKeys(), nullptr);
    EXPECT_NE(keys->ActualAppKeys(), keys->defaultAppKeys);
    EXPECT_EQ(ads->AdmobConfigModel(), keys->ActualAppKeys());  // the same copy, not copied again

    // The id changes after start-up but before the request, so the request must read the shared
    // copy when it is made. The scene's default ids stay untouched.
    keys->ActualAppKeys()->BannerId = "changed/banner";
    EXPECT_EQ(keys->defaultAppKeys->BannerId, "test/banner");
    adsdk::ClearRequests();
    ads->ShowBanner();
    engine.Frame();
    auto banners = RequestsOf("banner");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].unit, "changed/banner");
}

// Three seconds take the run past the point where start-up looks for ids, so this banner call is
// skipped with one log line.
TEST_F(AdmobKeysInitializerTest, WithoutIdsInTheSceneNothingIsRequestedAndNothingCrashes) {
    Start(/*withKeys=*/false);
    EXPECT_EQ(keys->ActualAppKeys(), nullptr);
    engine.RunFor(3);
    EXPECT_EQ(ads->AdmobConfigModel(), nullptr);
    ads->ShowBanner();
    engine.RunFor(1);
    EXPECT_TRUE(RequestsOf("banner").empty());
    EXPECT_TRUE(RequestsOf("interstitial").empty());
    EXPECT_EQ(CountLog("Banner request skipped: the ad unit ids are not set yet"), 1);
}

}  // namespace
}  // namespace ads_test
