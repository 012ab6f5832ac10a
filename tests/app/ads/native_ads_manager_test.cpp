// Native ad panels: a fresh request on every enabling, the fill table, the panel shown or hidden by
// the outcome, and colliders switched off under overlapping items.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ads_fixture.h"
#include "app/ads/native_ads_manager.h"
#include "app/ads/ui_overlaps.h"
#include "engine/widgets.h"

namespace ads_test {
namespace {

using Maroway::Ads::NativeAdsManager;
using Maroway::UI::Utils::UIOverlaps;

// Builds a panel with a native ads component and drives it by switching the component's object on
// and off. Tests start the ads manager first, then call MakePanel, and enable the component last,
// once its fields are set.
class NativeTest : public AdsFixture {
protected:
    // A panel of parts stacked from the bottom, each 40 high; every part but the store label takes
    // taps through a box collider. The component's object starts inactive.
    void MakePanel() {
        engine::Scene& scene = engine.GetScene();
        panel = &scene.CreateObject("NativePanel");
        panel->AddComponent<engine::LayoutRect>().sizeDelta = {400, 400};
        // Bottom edge of the next part. The nine parts start at 0, 40, 80 and so on, so Top, the
        // last one, covers 320 to 360 of the panel's 400.
        float y = 0;
        auto part = [&](const char* name, bool collider) -> engine::SceneObject& {
            auto& o = scene.CreateObject(name, panel);
            auto& rect = o.AddComponent<engine::LayoutRect>();
            rect.pivot = {0, 0};
            rect.anchoredPosition = {0, y};
            rect.sizeDelta = {300, 40};
            y += 40;
            // Icon, Headline, Body, Image, Button and Top get one, six in all, the number the
            // overlap tests expect.
            if (collider) o.AddComponent<engine::BoxCollider>();
            return o;
        };
        icon = &part("Icon", true).AddComponent<engine::RawImage>();
        headline = &part("Headline", true).AddComponent<engine::TextLabel>();
        storeLabel = &part("Store", false).AddComponent<engine::TextLabel>();
        body = &part("Body", true).AddComponent<engine::TextLabel>();
        // The object and its image are kept apart, as the object is what gets hidden and the image
        // carries the fill for the rating.
        stars = &part("Stars", false);
        starsImage = &stars->AddComponent<engine::Image>();
        image = &part("Image", true).AddComponent<engine::RawImage>();
        button = &part("Button", true).AddComponent<engine::TextLabel>();
        buttonBack = &part("ButtonBack", false);
        top = &part("Top", true);  // the highest collider, for the overlap tests

        header = &scene.CreateObject("Header").AddComponent<engine::LayoutRect>();
        // With the pivot in the corner, anchoredPosition is the bottom left corner, which
        // PlaceHeaderOnTop relies on.
        header->pivot = {0, 0};
        header->sizeDelta = {300, 100};
        MoveHeaderAway();

        nativeObject = &scene.CreateObject("NativeAds");
        // Switched off before the component is added, so that enabling, which starts the request,
        // cannot happen before the fields below and the container are in place.
        nativeObject->SetActive(false);
        native = &nativeObject->AddComponent<NativeAdsManager>();
        // Seconds between the enabling and the request. Tests that need the request at once set it
        // to 0.
        native->startDelay = 0.5f;
        native->nativeAdPanel = panel;
        native->appIcon = icon;
        native->headlines = headline;
        native->starRating = stars;
        native->store = storeLabel;
        native->bodyText = body;
        native->bigImage = image;
        native->buttonText = button;
        native->buttonBack = buttonBack;
        // The header is the only item tested against the colliders, so moving it decides alone
        // which of them are covered.
        native->transformsToCheck = {header};
        native->Inject(container);
    }
    // Far outside the 400 by 400 panel, so it covers no part.
    void MoveHeaderAway() { header->anchoredPosition = {5000, 5000}; }
    // Puts the header's bottom edge `overlap` units below the top collider's top edge.
    void PlaceHeaderOnTop(float overlap) {
        // World coordinates, because the part hangs under the panel while the header has no
        // parent. With the upper edge at Y, an overlap of 1 puts the header's bottom at Y - 1, and
        // 0 makes the two edges meet.
        const engine::Rect t = UIOverlaps::WorldRect(*top->GetComponent<engine::LayoutRect>());
        header->anchoredPosition = {t.x, t.y + t.height - overlap};
    }
    // Enables the component and runs until its request has been answered and filled.
    void EnableAndFill() {
        // Only a change from inactive to active asks for an ad, so tests that want another one
        // deactivate the object first. The two seconds cover the start delay of 0.5 s, the answer
        // and the frame that fills the parts.
        nativeObject->SetActive(true);
        engine.RunFor(2);
    }
    int NativeRequests() const { return static_cast<int>(RequestsOf("native").size()); }
    bool Active(const engine::Component* c) const { return c->Object().ActiveSelf(); }

    // Plain pointers into the scene, which owns the objects. They are null until MakePanel has
    // run.
    engine::SceneObject* panel = nullptr;
    engine::RawImage* icon = nullptr;
    engine::TextLabel* headline = nullptr;
    engine::TextLabel* storeLabel = nullptr;
    engine::TextLabel* body = nullptr;
    engine::SceneObject* stars = nullptr;
    engine::Image* starsImage = nullptr;
    engine::RawImage* image = nullptr;
    engine::TextLabel* button = nullptr;
    engine::SceneObject* buttonBack = nullptr;
    engine::SceneObject* top = nullptr;
    engine::LayoutRect* header = nullptr;
    engine::SceneObject* nativeObject = nullptr;
    NativeAdsManager* native = nullptr;
};

TEST_F(NativeTest, ACompleteAdFillsEveryPartShowsThePanelAndCarriesTheConsent) {
    // Stored before start-up, so that the manager finds the answer already there and the first
    // request carries it.
    engine.Prefs().SetString("IsAdmobNpa", "0");
    StartReady();
    MakePanel();
    EnableAndFill();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(native->IsNativeAdPanelReady());
    // A default content equals what the network serves when a test sets none, so its fields are
    // the expected values.
    const adsdk::NativeAdContent content;
    EXPECT_EQ(icon->texture, *content.iconTexture);
    EXPECT_EQ(headline->text, *content.headline);
    EXPECT_EQ(storeLabel->text, *content.store);
    EXPECT_EQ(body->text, *content.body);
    EXPECT_EQ(image->texture, content.imageTextures.front());
    EXPECT_EQ(button->text, *content.callToAction);
    // The fill is the rating divided by five: 3.5 gives 0.7 in the table further down, and 0.9
    // stands for 4.5.
    EXPECT_FLOAT_EQ(starsImage->fillAmount, 0.9f);

    auto ad = native->CurrentNativeAd();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->UnitId(), "test/native");
    EXPECT_EQ(ad->Registered().count("icon"), 1u);
    EXPECT_EQ(ad->Registered().count("callToAction"), 1u);
    EXPECT_EQ(ad->Registered().count("image"), 1u);
    // The store label has no collider: its registration fails with a warning and it stays visible.
    EXPECT_EQ(ad->Registered().count("store"), 0u);
    EXPECT_EQ(CountLog("Store registration Unsuccessfull"), 1);
    EXPECT_TRUE(Active(storeLabel));

    auto requests = RequestsOf("native");
    ASSERT_EQ(requests.size(), 1u);
    // The whole map is compared, so any further extra on the request would fail here too.
    EXPECT_EQ(requests[0].extras, (std::map<std::string, std::string>{{"npa", "0"}}));
    // A changed answer travels with the next request, as for every primary request.
    ads->SetIsPersonalizeAdsAdmob(false);
    nativeObject->SetActive(false);
    EnableAndFill();
    requests = RequestsOf("native");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].extras.at("npa"), "1");
}

// The panel is shown only while it holds a loaded ad: never empty before the first answer, never
// after a failure, whatever the network does; closing the page hides it until the next ad.
struct NetworkCase {
    const char* profile;
    // The unsteady profile gets twelve rounds, so that both a fill and a failure can turn up among
    // them.
    int enablings;
    // Whether at least one round is expected to end that way. Both hold for the unsteady profile.
    bool someFill, someFailure;
};

class NativeNetworkTest : public NativeTest, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(NativeNetworkTest, ThePanelShowsOnlyWithALoadedAdNeverEmpty) {
    const NetworkCase& c = GetParam();
    StartReady();
    // Changed only after start-up, so the profile under test governs the native requests and not
    // the manager's own first loads.
    adsdk::SetProfile(adsdk::Network::Primary, c.profile);
    MakePanel();
    // Totals up to the previous round. The observations are never cleared here, so a round's own
    // outcome is the difference.
    int filled = 0, answers = 0;
    for (int i = 0; i < c.enablings; ++i) {
        nativeObject->SetActive(true);
        if (i == 0) {
            EXPECT_FALSE(panel->ActiveSelf());  // hidden as soon as the component is made
        }
        // 120 frames are two seconds, enough for the start delay and the answer, and looking after
        // each one catches a panel that is empty for a single frame.
        for (int frame = 0; frame < 120; ++frame) {
            engine.Frame();
            // Whenever it can be seen, it shows an ad's text.
            if (panel->ActiveSelf()) {
                EXPECT_FALSE(headline->text.empty()) << "enabling " << i;
            }
        }
        const int loaded = CountObserved("primary native loaded");
        const int answered = loaded + CountObserved("primary native failed");
        // Exactly one answer for each enabling. None would mean the round was too short, and two
        // that something asked again.
        ASSERT_EQ(answered, answers + 1) << "enabling " << i;
        // True only if this round's answer was a fill. If round 0 fills and round 1 fails, loaded
        // stays 1 while filled is 1 already, so the panel has to be hidden although an earlier ad
        // did load.
        EXPECT_EQ(panel->ActiveSelf(), loaded > filled) << "enabling " << i;
        EXPECT_EQ(native->IsNativeAdPanelReady(), loaded > filled) << "enabling " << i;
        filled = loaded;
        answers = answered;
        nativeObject->SetActive(false);
        // Checked with no frame in between: the panel is hidden inside the deactivation itself.
        EXPECT_FALSE(panel->ActiveSelf()) << "enabling " << i;
    }
    EXPECT_EQ(filled > 0, c.someFill);
    EXPECT_EQ(answers - filled > 0, c.someFailure);
}

// The profile doubles as the test name, so each may appear once only and must be made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Ads, NativeNetworkTest,
                         ::testing::Values(NetworkCase{"fill", 2, true, false},
                                           NetworkCase{"nofill", 2, false, true},
                                           NetworkCase{"flaky", 12, true, true}),
                         [](const ::testing::TestParamInfo<NetworkCase>& p) {
                             return std::string(p.param.profile);
                         });

struct FillCase {
    const char* name;
    // Changes the complete default content. It is a plain function pointer, so the lambdas in the
    // table cannot capture anything.
    void (*change)(adsdk::NativeAdContent&);
    // Whether each part is expected to be active after the fill. The table gives these by
    // position, so their order here must not change.
    bool icon, headline, store, body, stars, image, button, buttonBack;
    float fill;  // the star image's fill, when the stars are shown
};

class NativeFillTest : public NativeTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(NativeFillTest, AMissingPartIsHidden) {
    const FillCase& c = GetParam();
    adsdk::NativeAdContent content;
    c.change(content);
    // Must come before the component is enabled, since the request made then is answered with this
    // content.
    adsdk::SetNativeAdContent(content);
    StartReady();
    MakePanel();
    EnableAndFill();
    ASSERT_TRUE(native->IsNativeAdPanelReady());
    EXPECT_EQ(Active(icon), c.icon);
    EXPECT_EQ(Active(headline), c.headline);
    EXPECT_EQ(Active(storeLabel), c.store);
    EXPECT_EQ(Active(body), c.body);
    EXPECT_EQ(stars->ActiveSelf(), c.stars);
    EXPECT_EQ(Active(image), c.image);
    EXPECT_EQ(Active(button), c.button);
    EXPECT_EQ(buttonBack->ActiveSelf(), c.buttonBack);
    // A hidden star image has no fill worth checking, so those rows just give 0. In the RatingZero
    // row the 0 is a real expectation.
    if (c.stars) {
        EXPECT_FLOAT_EQ(starsImage->fillAmount, c.fill);
    }
}

// Two rules are easy to miss. A missing rating hides the store label along with the stars, while a
// missing store leaves the stars alone. A rating of 0 is a rating, so it shows stars with no fill,
// whereas -1 counts as none.
INSTANTIATE_TEST_SUITE_P(
    Ads, NativeFillTest,
    ::testing::Values(
        FillCase{"Complete", [](adsdk::NativeAdContent&) {}, true, true, true, true, true, true,
                 true, true, 0.9f},
        FillCase{"NoStoreRating35",
                 [](adsdk::NativeAdContent& c) {
                     c.store = std::nullopt;
                     c.starRating = 3.5;
                 },
                 true, true, false, true, true, true, true, true, 0.7f},
        FillCase{"StoreButNoRating", [](adsdk::NativeAdContent& c) { c.starRating = -1; }, true,
                 true, false, true, false, true, true, true, 0},
        FillCase{"RatingNotANumber",
                 [](adsdk::NativeAdContent& c) {
                     // NaN compares false with everything, so a check for ratings below zero alone
                     // would let it through to the fill.
                     c.starRating = std::numeric_limits<double>::quiet_NaN();
                 },
                 true, true, false, true, false, true, true, true, 0},
        FillCase{"RatingZero", [](adsdk::NativeAdContent& c) { c.starRating = 0; }, true, true,
                 true, true, true, true, true, true, 0},
        FillCase{"NoImages", [](adsdk::NativeAdContent& c) { c.imageTextures.clear(); }, true, true,
                 true, true, true, false, true, true, 0.9f},
        FillCase{"NoCallToAction", [](adsdk::NativeAdContent& c) { c.callToAction = std::nullopt; },
                 true, true, true, true, true, true, false, false, 0.9f},
        FillCase{"NoIconHeadlineBody",
                 [](adsdk::NativeAdContent& c) {
                     // Three parts missing at once: each hides only its own widget, and the rest
                     // are still filled.
                     c.iconTexture = std::nullopt;
                     c.headline = std::nullopt;
                     c.body = std::nullopt;
                 },
                 false, false, true, false, true, true, true, true, 0.9f}),
    [](const ::testing::TestParamInfo<FillCase>& p) { return std::string(p.param.name); });

TEST_F(NativeTest, EveryEnablingRequestsAFreshAdAndResetsHiddenParts) {
    // The first ad lacks its image and its button text, so the second has parts to bring back.
    adsdk::NativeAdContent noImages;
    noImages.imageTextures.clear();
    noImages.callToAction = std::nullopt;
    adsdk::SetNativeAdContent(noImages);
    StartReady();
    MakePanel();
    EnableAndFill();
    EXPECT_FALSE(Active(image));
    EXPECT_FALSE(buttonBack->ActiveSelf());

    nativeObject->SetActive(false);
    EXPECT_FALSE(panel->ActiveSelf());  // disabling hides the panel
    // Empty braces give the default, complete content.
    adsdk::SetNativeAdContent({});
    EnableAndFill();
    EXPECT_EQ(NativeRequests(), 2);
    EXPECT_TRUE(panel->ActiveSelf());
    // These were switched off for the previous ad. Filling has to switch a part on as well as off,
    // or it would stay hidden for good after one incomplete ad.
    EXPECT_TRUE(Active(image));
    EXPECT_TRUE(buttonBack->ActiveSelf());
    EXPECT_EQ(image->texture, "test-ad/image");
}

TEST_F(NativeTest, AFailedRequestHidesThePanelOfAnEarlierAdUntilTheNextEnabling) {
    StartReady();
    MakePanel();
    EnableAndFill();
    ASSERT_TRUE(panel->ActiveSelf());
    adsdk::SetProfile(adsdk::Network::Primary, "nofill");
    // Asked for directly while the component stays enabled, so it is the failed answer that hides
    // the panel and not a deactivation.
    native->RequestNativeAd();
    engine.RunFor(2);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(native->IsNativeAdPanelReady());
    native->EnableDisableNativeAd(true);  // not ready: nothing
    EXPECT_FALSE(panel->ActiveSelf());
    // Time enough for a retry to show up, if there were one.
    engine.RunFor(10);
    EXPECT_EQ(NativeRequests(), 2);  // nothing retries
}

TEST_F(NativeTest, DisabledBeforeTheDelayTheRequestIsStillMadeAndFilledOnTheNextEnabling) {
    StartReady();
    MakePanel();
    nativeObject->SetActive(true);
    // Switched off in the same frame, long before the delay of 0.5 s is over. The waiting job
    // survives this, and only another enabling replaces it.
    nativeObject->SetActive(false);
    engine.RunFor(2);
    EXPECT_EQ(NativeRequests(), 1);
    EXPECT_TRUE(panel->ActiveSelf());     // the ad arrived: the panel is set active
    EXPECT_TRUE(headline->text.empty());  // but the disabled component fills nothing
    nativeObject->SetActive(true);
    // The parts are filled in the component's own frame step, so the text appears one frame after
    // the enabling and not inside it.
    engine.Frame();
    EXPECT_EQ(headline->text, *adsdk::NativeAdContent{}.headline);
}

TEST_F(NativeTest, ASecondEnablingRestartsTheWait) {
    StartReady();
    MakePanel();
    nativeObject->SetActive(true);
    engine.RunFor(0.3);
    nativeObject->SetActive(false);
    nativeObject->SetActive(true);  // kills the waiting job, starts a new 0.5 s wait
    // 0.7 s after the first enabling but only 0.4 s after the second. A request by now would come
    // from the first wait, which must be gone.
    engine.RunFor(0.4);
    EXPECT_EQ(NativeRequests(), 0);
    // Brings the second wait to 0.6 s, past its 0.5 s. The extra frame leaves room for the request
    // to be made.
    engine.RunFor(0.2);
    engine.Frame();
    EXPECT_EQ(NativeRequests(), 1);
    // A job left over from the first enabling would add a second request in this time.
    engine.RunFor(3);
    EXPECT_EQ(NativeRequests(), 1);
}

TEST_F(NativeTest, ARequestBeforeTheIdsAreSetWaitsForThem) {
    // Only started, not run until ready: the ad unit ids are set after the start-up wait of one
    // second, and the steps below stay within that time.
    Start();
    MakePanel();
    // Without a delay the request is made at once, and so before the ids are there.
    native->startDelay = 0;
    nativeObject->SetActive(true);
    engine.RunFor(0.2);
    nativeObject->SetActive(false);
    nativeObject->SetActive(true);  // asked again while the first still waits
    // 0.4 s in all, still short of the second after which the ids are set.
    engine.RunFor(0.2);
    EXPECT_EQ(NativeRequests(), 0);
    EXPECT_FALSE(panel->ActiveSelf());
    // The second enabling joins the request that is already waiting and logs nothing of its own.
    EXPECT_EQ(CountLog("Native ad request waits for the ad unit ids"), 1);

    ASSERT_TRUE(RunUntil([&] { return panel->ActiveSelf(); }, 5));
    // Both enablings end in one request, made with the id that arrived in the meantime.
    ASSERT_EQ(NativeRequests(), 1);
    EXPECT_EQ(RequestsOf("native")[0].unit, "test/native");
    // The answer sets the panel active, and the parts get their text in the component's next step.
    engine.Frame();
    EXPECT_EQ(headline->text, *adsdk::NativeAdContent{}.headline);
    EXPECT_EQ(CountLog("Native ad request skipped"), 0);
}

TEST_F(NativeTest, WithoutIdsInTheSceneAWaitingRequestIsDroppedWithAWarning) {
    // The argument leaves the ad unit ids out of the scene, so the wait can never be fulfilled.
    Start(false);
    MakePanel();
    native->startDelay = 0;
    nativeObject->SetActive(true);
    engine.RunFor(3);
    EXPECT_EQ(NativeRequests(), 0);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(CountLog("Primary ad requests skipped: the scene sets no ad unit ids"), 1);
}

// ---------------------------------------------------------------------------------------------
// Colliders under overlapping items

TEST_F(NativeTest, ATouchingHeaderLeavesTheColliderOnOneUnitFurtherSwitchesItOff) {
    StartReady();
    MakePanel();
    EnableAndFill();
    ASSERT_EQ(native->OverlappableItems().size(), 6u);  // every active collider, found at creation
    auto* topCollider = top->GetComponent<engine::BoxCollider>();
    auto* iconCollider = icon->Object().GetComponent<engine::BoxCollider>();

    // The edges share a coordinate but no area, which does not count as covering. A comparison
    // that included equality would switch off neighbours that merely touch.
    PlaceHeaderOnTop(0);
    engine.Frame();
    EXPECT_TRUE(topCollider->Enabled());
    PlaceHeaderOnTop(1);
    // Overlaps are tested once a frame, so each move of the header takes effect only after the
    // next one.
    engine.Frame();
    EXPECT_FALSE(topCollider->Enabled());
    // The icon lies at the very bottom, 0 to 40, far below the header's lower edge. Only covered
    // colliders are switched off, not the whole panel.
    EXPECT_TRUE(iconCollider->Enabled());
    MoveHeaderAway();
    engine.Frame();
    EXPECT_TRUE(topCollider->Enabled());
}

// The scene's panel may be hidden when the component is made (it is hidden then until an ad
// loads): its parts' colliders are still found, and work once the panel shows.
TEST_F(NativeTest, APanelHiddenAtCreationKeepsItsTapAreas) {
    StartReady();
    MakePanel();
    // Hidden before the first enabling, which is when the colliders are looked up. The search must
    // therefore reach into an inactive panel.
    panel->SetActive(false);
    body->Object().SetActive(false);  // a part hidden at creation is never tested
    EnableAndFill();
    ASSERT_TRUE(panel->ActiveSelf());
    // The six colliders less the body's, whose own object was inactive at that moment.
    EXPECT_EQ(native->OverlappableItems().size(), 5u);
    auto* topCollider = top->GetComponent<engine::BoxCollider>();
    PlaceHeaderOnTop(1);
    engine.Frame();
    EXPECT_FALSE(topCollider->Enabled());
    // The icon is not covered, so its collider changes here only because of this call.
    native->EnableDisableColliders(false);
    EXPECT_FALSE(icon->Object().GetComponent<engine::BoxCollider>()->Enabled());
    native->EnableDisableColliders(true);
    EXPECT_TRUE(icon->Object().GetComponent<engine::BoxCollider>()->Enabled());
}

TEST_F(NativeTest, CollidersHeldOffStayOffUntilReleased) {
    StartReady();
    MakePanel();
    EnableAndFill();
    PlaceHeaderOnTop(1);
    // Holding off takes precedence over the overlap test, whatever the header does until the
    // release.
    native->EnableDisableColliders(false);
    engine.RunFrames(3);
    for (const auto& item : native->OverlappableItems()) EXPECT_FALSE(item.itemCollider->Enabled());
    // With nothing covered the overlap test would switch the colliders on again, so this is the
    // case that would undo a hold kept only by their current state.
    MoveHeaderAway();
    engine.RunFrames(3);
    for (const auto& item : native->OverlappableItems()) EXPECT_FALSE(item.itemCollider->Enabled());

    PlaceHeaderOnTop(1);
    native->EnableDisableColliders(true);
    // The release switches on every collider at once, even the covered one, without waiting for a
    // frame.
    for (const auto& item : native->OverlappableItems()) EXPECT_TRUE(item.itemCollider->Enabled());
    engine.Frame();  // the next overlap test switches the covered one off again
    EXPECT_FALSE(top->GetComponent<engine::BoxCollider>()->Enabled());
    EXPECT_TRUE(icon->Object().GetComponent<engine::BoxCollider>()->Enabled());
}

}  // namespace
}  // namespace ads_test
