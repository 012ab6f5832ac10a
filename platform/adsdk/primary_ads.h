// Stand-in of the primary ad network's SDK: initialisation, ad requests with extras, banner views,
// interstitial and rewarded ads, native ads, and the event executor.
//
// Threads: the calls are made on the main thread. The SDK raises the events of its ad objects, and
// the initialisation callback, on a thread of its own; a handler that must touch the main thread's
// world moves there with EventExecutor::RunOnMainThread. Answers never arrive inside the call that
// asked for them. An ad object that was destroyed, or dropped by its last owner, raises nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/event.h"

namespace engine {
class SceneObject;
}

namespace adsdk {

struct InitializationStatus {
    bool ready = true;
};

struct AdRequest {
    std::map<std::string, std::string> extras;
    AdRequest& AddExtra(const std::string& key, const std::string& value) {
        extras[key] = value;
        return *this;
    }
};

struct AdError {
    int code = 0;
    std::string message;
};

class PrimaryAds {
public:
    // onComplete runs on the SDK's thread once the network answers (never with the `off` profile).
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    static bool IsInitialized();
};

// Runs an action on the main thread during the next frame (phase 4, after routines). Any thread.
class EventExecutor {
public:
    static void RunOnMainThread(std::function<void()> action);
};

enum class AdSize { Banner };  // the network's standard banner, 320x50
enum class AdPosition { Top, Bottom };

class BannerView {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    engine::Event<> OnBannerAdLoaded;
    engine::Event<const AdError&> OnBannerAdLoadFailed;
    engine::Event<> OnBannerAdClosed;  // the user came back from the page a tap opened

    // Shown as soon as it has loaded.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    const std::string& UnitId() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class InterstitialAd {
public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    engine::Event<> OnAdLoaded;
    engine::Event<const AdError&> OnAdFailedToLoad;
    engine::Event<> OnAdOpening;
    engine::Event<> OnAdClosed;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    // Stays up until the user closes it. An ad that has not loaded, or a show while another ad is
    // up, is refused with a warning and raises nothing.
    void Show();
    void Destroy();
    const std::string& UnitId() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

struct Reward {
    std::string type = "coins";
    double amount = 1;
};

class RewardedAd {
public:
    explicit RewardedAd(std::string unitId);
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    engine::Event<> OnAdLoaded;
    engine::Event<const AdError&> OnAdFailedToLoad;
    engine::Event<> OnAdOpening;
    engine::Event<const Reward&> OnUserEarnedReward;
    engine::Event<> OnAdClosed;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    void Show();  // as InterstitialAd::Show
    void Destroy();
    const std::string& UnitId() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// What a native ad carries; a missing part is std::nullopt, a missing rating NaN or below 0.
struct NativeAdContent {
    std::optional<std::string> iconTexture = "test-ad/icon";
    std::vector<std::string> imageTextures{"test-ad/image"};
    std::optional<std::string> headline = "Test ad: native";
    std::optional<std::string> body = "A test ad of the stand-in network.";
    std::optional<std::string> callToAction = "Install";
    std::optional<std::string> store = "Store";
    double starRating = 4.5;
};

class NativeAd {
public:
    explicit NativeAd(std::string unitId, NativeAdContent content);

    std::optional<std::string> GetIconTexture() const { return content_.iconTexture; }
    std::vector<std::string> GetImageTextures() const { return content_.imageTextures; }
    std::optional<std::string> GetHeadlineText() const { return content_.headline; }
    std::optional<std::string> GetBodyText() const { return content_.body; }
    std::optional<std::string> GetCallToActionText() const { return content_.callToAction; }
    std::optional<std::string> GetStore() const { return content_.store; }
    double GetStarRating() const { return content_.starRating; }

    // The scene objects that show the ad's parts take its taps; an object can be registered when
    // it exists and carries a box collider. Each returns whether the registration succeeded.
    bool RegisterIconImageObject(engine::SceneObject* object);
    bool RegisterHeadlineTextObject(engine::SceneObject* object);
    bool RegisterBodyTextObject(engine::SceneObject* object);
    bool RegisterCallToActionObject(engine::SceneObject* object);
    bool RegisterStoreObject(engine::SceneObject* object);
    // Returns how many of the objects were registered.
    int RegisterImageObjects(const std::vector<engine::SceneObject*>& objects);

    const std::string& UnitId() const { return unitId_; }
    // Registered objects by part ("icon", "headline", "body", "callToAction", "store", "image").
    const std::multimap<std::string, const engine::SceneObject*>& Registered() const {
        return registered_;
    }

private:
    bool Register(const char* part, engine::SceneObject* object);
    std::string unitId_;
    NativeAdContent content_;
    std::multimap<std::string, const engine::SceneObject*> registered_;
};

class AdLoader {
public:
    class Builder {
    public:
        explicit Builder(std::string unitId) : unitId_(std::move(unitId)) {}
        Builder& ForNativeAd() {
            native_ = true;
            return *this;
        }
        std::shared_ptr<AdLoader> Build() const;

    private:
        std::string unitId_;
        bool native_ = false;
    };

    ~AdLoader();
    AdLoader(const AdLoader&) = delete;
    AdLoader& operator=(const AdLoader&) = delete;

    engine::Event<std::shared_ptr<NativeAd>> OnNativeAdLoaded;
    engine::Event<const AdError&> OnAdFailedToLoad;

    void LoadAd(const AdRequest& request);
    const std::string& UnitId() const;

    struct State;

private:
    AdLoader(std::string unitId, bool native);
    std::shared_ptr<State> state_;
};

}  // namespace adsdk
