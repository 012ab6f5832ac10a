/*
 * Takes one ad per request from the SDK's callbacks to the panel's widgets. OnEnable starts a
 * delayed job that ends in RequestNativeAd; the loaded handler stores the ad, raises two flags and
 * posts the showing of the panel to the main thread. The next OnUpdate takes one flag and fills
 * and registers the widgets, then tests the colliders, as it does on every frame. Work that is
 * posted or waits for the ids holds a weak handle, so it does nothing once the component is gone.
 */
#include "app/ads/native_ads_manager.h"

#include <optional>
#include <string>

#include "app/ads/ads_manager.h"
#include "app/ads/ui_overlaps.h"
#include "engine/log.h"
#include "platform/adsdk/primary_ads.h"

namespace Maroway::Ads {

using UI::Utils::UIOverlaps;

namespace {

// A null component gives a null object, which SetActive and CheckAndEnable accept, so callers need
// not test for unset widgets.
engine::SceneObject* ObjectOf(const engine::Component* component) {
    return component ? &component->Object() : nullptr;
}

void SetActive(engine::SceneObject* object, bool active) {
    if (object) object->SetActive(active);
}

// A refused registration is only logged: the widget keeps its value and stays visible.
void WarnUnlessRegistered(bool registered, const char* what) {
    if (!registered) engine::LogWarning(std::string(what) + " registration Unsuccessfull");
}

// One part of the ad with a single value: the value goes into the part's widget, which is then
// registered with the ad; without a value the widget is hidden.
template <class Widget>
void InitPart(Widget* widget, std::string Widget::*field, const std::optional<std::string>& value,
              adsdk::NativeAd& ad, bool (adsdk::NativeAd::*registerObject)(engine::SceneObject*),
              const char* what) {
    if (!widget) return;
    if (!value) {
        SetActive(ObjectOf(widget), false);
        return;
    }
    // The two member pointers pick the widget's field and the SDK's registration call, so one body
    // serves textures and texts alike.
    widget->*field = *value;
    WarnUnlessRegistered((ad.*registerObject)(ObjectOf(widget)), what);
}

}  // namespace

// The shared pointer owns a small cell that holds `this`, not the component. The cell goes with
// the component, and weak copies then lock to null.
NativeAdsManager::NativeAdsManager() : self(std::make_shared<NativeAdsManager*>(this)) {}

// After its wait the job reads `self`, a member, so it must not resume on a destroyed component.
NativeAdsManager::~NativeAdsManager() { requestAdJob.Kill(); }

void NativeAdsManager::Inject(const di::Container& container) {
    adsManager = &container.Resolve<AdsManager>();
}

// The copy is made under the lock and shares ownership, so the ad stays alive for the caller even
// if the SDK's thread stores a newer one meanwhile.
std::shared_ptr<adsdk::NativeAd> NativeAdsManager::CurrentNativeAd() const {
    std::lock_guard lock(nativeAdMutex);
    return nativeAd;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void NativeAdsManager::OnCreate() {
    coloredStarsRoot = starRating ? starRating->GetComponent<engine::LayoutRect>() : nullptr;
    // CheckOverlappableItems clears itemsToCheck but only appends to this list, so it is emptied
    // here.
    overlappableItems.clear();
    CheckOverlappableItems();
    // An empty panel is never shown: it waits, hidden, for its first ad.
    if (!nativeAdPanelReady) SetActive(nativeAdPanel.Get(), false);
}

namespace {

// Active as far as the panel's own subtree goes: the panel itself may be hidden until an ad loads.
bool ActiveBelow(const engine::SceneObject& object, const engine::SceneObject& panel) {
    // The walk stops before the panel, so the panel's own flag does not count, and a collider on
    // the panel itself passes.
    for (const engine::SceneObject* o = &object; o && o != &panel; o = o->Parent())
        if (!o->ActiveSelf()) return false;
    return true;
}

}  // namespace

void NativeAdsManager::CheckOverlappableItems() {
    itemsToCheck.clear();
    if (!nativeAdPanel) return;
    // Only the parts active now: a part hidden at creation is never tested.
    for (engine::BoxCollider* collider :
         nativeAdPanel->GetComponentsInChildren<engine::BoxCollider>(true)) {
        if (!ActiveBelow(collider->Object(), *nativeAdPanel)) continue;
        itemsToCheck.emplace_back(collider);
        overlappableItems.emplace_back(*collider);
    }
}

void NativeAdsManager::OnEnable() {
    // OnDisable leaves the job running, so enabling again within the delay would otherwise leave
    // two jobs and make two requests.
    if (requestAdJob) requestAdJob.Kill();
    requestAdJob = engine::Job::Make(RequestNativeAdJob());
    requestAdJob.Start();
}

engine::Routine NativeAdsManager::RequestNativeAdJob() {
    co_await engine::WaitForSeconds{startDelay};
    std::weak_ptr<NativeAdsManager*> weak = self;
    adsdk::EventExecutor::RunOnMainThread([weak] {
        if (auto alive = weak.lock()) (*alive)->RequestNativeAd();
    });
}

// OnEnable does not show the panel again; the next loaded ad does.
void NativeAdsManager::OnDisable() { EnableDisableNativeAd(false); }

void NativeAdsManager::OnUpdate() {
    // Reading and clearing the flag is one step. An ad that arrives during the filling raises it
    // again and is handled on the next frame; a separate read and write could lose it.
    if (unifiedNativeAdLoaded.exchange(false)) {
        ResetState();
        if (auto ad = CurrentNativeAd()) {
            InitIcon(*ad);
            InitHeadline(*ad);
            InitScore(*ad);
            InitBodyText(*ad);
            InitStarRating(*ad);
            InitBigImage(*ad);
            InitButtonText(*ad);
        }
    }
    CheckForOverlap();
}

// ---------------------------------------------------------------------------------------------
// Requests

void NativeAdsManager::RequestNativeAd() {
    if (!adsManager) {
        engine::LogWarning("Native ad request skipped: no ads manager (not injected) -> " +
                           Object().Name());
        return;
    }
    const auto* keys = adsManager->AdmobConfigModel().get();
    if (!keys) {
        // Made before start-up took the ids: one request waits for them, however often it is asked.
        if (requestWaitsForIds) return;
        // The callback clears this before it asks again; otherwise a repeat that still found no
        // ids would return early instead of waiting anew.
        requestWaitsForIds = true;
        engine::LogInfo("Native ad request waits for the ad unit ids -> " + Object().Name());
        std::weak_ptr<NativeAdsManager*> weak = self;
        adsManager->WhenUnitIdsSet([weak] {
            if (auto alive = weak.lock()) {
                (*alive)->requestWaitsForIds = false;
                (*alive)->RequestNativeAd();
            }
        });
        return;
    }
    const std::string unitId = keys->NativeAdId;
    // The old loader's connections are dropped first, so a result it has yet to deliver cannot
    // change the panel.
    adLoaderSubscriptions.clear();
    adLoader = adsdk::AdLoader::Builder(unitId).ForNativeAd().Build();
    // Both handlers are attached before LoadAd, so no result can arrive unheard.
    adLoaderSubscriptions.emplace_back(adLoader->OnNativeAdLoaded.AddListener(
        this, &NativeAdsManager::HandleUnifiedNativeAdLoaded));
    adLoaderSubscriptions.emplace_back(adLoader->OnAdFailedToLoad.AddListener(
        this, &NativeAdsManager::HandleNativeAdFailedToLoad));
    adLoader->LoadAd(adsManager->CreateAdRequest());  // with the consent, as every primary request
}

// The SDK's thread: the flags are set here, the panel changes on the main thread.
void NativeAdsManager::HandleUnifiedNativeAdLoaded(std::shared_ptr<adsdk::NativeAd> ad) {
    {
        std::lock_guard lock(nativeAdMutex);
        nativeAd = std::move(ad);
    }
    // Raised after the ad is stored, because OnUpdate may see the flag at once and must then find
    // the new ad. The ready flag below likewise comes before the posted call, which would do
    // nothing without it.
    unifiedNativeAdLoaded = true;
    nativeAdPanelReady = true;
    std::weak_ptr<NativeAdsManager*> weak = self;
    adsdk::EventExecutor::RunOnMainThread([weak] {
        if (auto alive = weak.lock()) (*alive)->EnableDisableNativeAd(true);
    });
}

void NativeAdsManager::HandleNativeAdFailedToLoad(const adsdk::AdError&) {
    std::weak_ptr<NativeAdsManager*> weak = self;
    adsdk::EventExecutor::RunOnMainThread([weak] {
        // The order matters: EnableDisableNativeAd ignores calls while the ready flag is false, so
        // clearing the flag first would leave the earlier ad's panel visible.
        if (auto alive = weak.lock()) {
            (*alive)->EnableDisableNativeAd(false);  // hides the panel of an earlier ad
            (*alive)->nativeAdPanelReady = false;
        }
    });
}

void NativeAdsManager::EnableDisableNativeAd(bool enabled) {
    if (nativeAdPanelReady && nativeAdPanel) nativeAdPanel->SetActive(enabled);
}

// ---------------------------------------------------------------------------------------------
// Filling the panel

void NativeAdsManager::ResetState() {
    // The Init methods hide parts but never show them, so what the last ad lacked must be made
    // visible before the next one is filled in.
    CheckAndEnable(ObjectOf(appIcon.Get()));
    CheckAndEnable(ObjectOf(headlines.Get()));
    CheckAndEnable(ObjectOf(store.Get()));
    CheckAndEnable(ObjectOf(bodyText.Get()));
    CheckAndEnable(starRating.Get());
    CheckAndEnable(ObjectOf(bigImage.Get()));
    CheckAndEnable(ObjectOf(buttonText.Get()));
    CheckAndEnable(buttonBack.Get());
}

void NativeAdsManager::CheckAndEnable(engine::SceneObject* object) {
    if (object && !object->ActiveSelf()) object->SetActive(true);
}

void NativeAdsManager::InitIcon(adsdk::NativeAd& ad) {
    InitPart(appIcon.Get(), &engine::RawImage::texture, ad.GetIconTexture(), ad,
             &adsdk::NativeAd::RegisterIconImageObject, "Icon image");
}

void NativeAdsManager::InitHeadline(adsdk::NativeAd& ad) {
    InitPart(headlines.Get(), &engine::TextLabel::text, ad.GetHeadlineText(), ad,
             &adsdk::NativeAd::RegisterHeadlineTextObject, "Headline text");
}

void NativeAdsManager::InitScore(adsdk::NativeAd& ad) {
    // Fills the store label; the rating itself is drawn by InitStarRating.
    InitPart(store.Get(), &engine::TextLabel::text, ad.GetStore(), ad,
             &adsdk::NativeAd::RegisterStoreObject, "Store");
}

void NativeAdsManager::InitBodyText(adsdk::NativeAd& ad) {
    InitPart(bodyText.Get(), &engine::TextLabel::text, ad.GetBodyText(), ad,
             &adsdk::NativeAd::RegisterBodyTextObject, "Body text");
}

void NativeAdsManager::InitStarRating(adsdk::NativeAd& ad) {
    const double rating = ad.GetStarRating();
    if (rating >= 0 && starRating) {  // NaN compares false: no rating
        auto* image =
            coloredStarsRoot ? coloredStarsRoot->Object().GetComponent<engine::Image>() : nullptr;
        // A rating of 4.5 fills 0.9 of the image. A rating of 0 still counts as one: the stars
        // stay visible with nothing filled.
        if (image) image->fillAmount = static_cast<float>(rating) / 5;
        return;
    }
    SetActive(starRating.Get(), false);
    // The store label goes with the stars, even if InitScore has just filled and registered it.
    SetActive(ObjectOf(store.Get()), false);
}

void NativeAdsManager::InitBigImage(adsdk::NativeAd& ad) {
    if (!bigImage) return;
    auto textures = ad.GetImageTextures();
    if (textures.empty()) {
        SetActive(ObjectOf(bigImage.Get()), false);
        return;
    }
    // Further images of the ad are not used; the panel has one slot, and that object alone is
    // registered.
    bigImage->texture = textures.front();
    ad.RegisterImageObjects({ObjectOf(bigImage.Get())});
}

void NativeAdsManager::InitButtonText(adsdk::NativeAd& ad) {
    auto text = ad.GetCallToActionText();
    if (!text) {
        SetActive(ObjectOf(buttonText.Get()), false);
        SetActive(buttonBack.Get(), false);
        return;
    }
    // Tested only now, so that an ad without this text hides the button's background even where no
    // label is set.
    if (!buttonText) return;
    buttonText->text = *text;
    WarnUnlessRegistered(ad.RegisterCallToActionObject(ObjectOf(buttonText.Get())),
                         "Call to action");
}

// ---------------------------------------------------------------------------------------------
// Colliders

void NativeAdsManager::CheckForOverlap() {
    // Without this stop the pass would switch every uncovered collider back on, one frame after
    // EnableDisableColliders(false) had switched it off.
    if (fullBlock) return;
    for (const OverlappableItem& item : overlappableItems) {
        engine::BoxCollider* collider = item.itemCollider.Get();
        if (!collider) continue;
        bool overlapped = false;
        for (const auto& rect : transformsToCheck) {
            // A missing rectangle on either side counts as no overlap, so an item without one
            // keeps its collider on.
            if (UIOverlaps::Overlaps(item.itemTrans.Get(), rect.Get())) {
                overlapped = true;
                break;
            }
        }
        // Equal values mean the collider is in the wrong state: on while covered, or off while
        // free. It is written only then, not on every frame.
        if (collider->Enabled() == overlapped) collider->SetEnabled(!overlapped);
    }
}

void NativeAdsManager::EnableDisableColliders(bool enabled) {
    // Enabling also switches on colliders that are covered; the next CheckForOverlap switches
    // those off again.
    fullBlock = !enabled;
    for (const OverlappableItem& item : overlappableItems)
        if (auto* collider = item.itemCollider.Get()) collider->SetEnabled(enabled);
}

}  // namespace Maroway::Ads
