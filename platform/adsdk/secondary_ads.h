// Stand-in of the secondary ad network's SDK: initialisation, placements that load and show, a
// banner, and consent metadata. Listener roles and banner callbacks arrive on the main thread, in a
// later frame, never inside the call that caused them (the SDK's own thread hands them over through
// the engine's cross-thread queue). A listener destroyed before its answer arrives gets none.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/adsdk/listener_life.h"

namespace adsdk {

enum class ShowCompletionState { Completed, Skipped, Unknown };
enum class InitializationError { Unknown, InternalError, InvalidArgument };
enum class LoadError { Unknown, Initialize, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,
    InvalidArgument,
    AlreadyShowing,
    InternalError
};

const char* ToString(ShowCompletionState state);

class IInitializationListener : public ListenerLife {
public:
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;

protected:
    virtual ~IInitializationListener() = default;
};

class ILoadListener : public ListenerLife {
public:
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdFailedToLoad(const std::string& placementId, LoadError error,
                                  const std::string& message) = 0;

protected:
    virtual ~ILoadListener() = default;
};

class IShowListener : public ListenerLife {
public:
    virtual void OnShowFailure(const std::string& placementId, ShowError error,
                               const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowClick(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, ShowCompletionState state) = 0;

protected:
    virtual ~IShowListener() = default;
};

// Key-value consent data in one category ("gdpr", "privacy"), handed to the SDK as a whole.
class MetaData {
public:
    explicit MetaData(std::string category) : category_(std::move(category)) {}
    void Set(const std::string& key, const std::string& value) { values_[key] = value; }
    const std::string& Category() const { return category_; }
    const std::map<std::string, std::string>& Values() const { return values_; }

private:
    std::string category_;
    std::map<std::string, std::string> values_;
};

class SecondaryAds {
public:
    // The listener hears "complete" once the network answers (never with the `off` profile).
    static void Initialize(const std::string& gameId, bool testMode,
                           IInitializationListener* listener);
    static bool IsInitialized();
    // A load asked before initialisation has completed waits for it.
    static void Load(const std::string& placementId, ILoadListener* listener);
    // Shows a loaded placement until the user ends it; a placement that is not loaded, or a show
    // while another ad is up, fails through the listener.
    static void Show(const std::string& placementId, IShowListener* listener);
    static void SetMetaData(const MetaData& metaData);
    // The last value handed over for category/key ("" when none); for tests and scripts.
    static std::string MetaDataValue(const std::string& category, const std::string& key);
};

enum class BannerPosition { TopCenter, BottomCenter };

struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

struct BannerOptions {
    std::function<void()> showCallback;
    std::function<void()> hideCallback;
};

class SecondaryBanner {
public:
    static void SetPosition(BannerPosition position);
    static void Load(const std::string& placementId, BannerLoadOptions options);
    static void Show(const std::string& placementId, BannerOptions options);
    static void Hide(bool destroy = false);
};

}  // namespace adsdk
