// Base of every screen controller: the behaviour of a screen, subscribed to its view's widgets
// while the screen is visible. The window manager shows and hides screens only through these
// operations.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/ui/framework/ui_page.h"
#include "engine/event.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "platform/di/injectable.h"

namespace Maroway {
class WindowsManager;
class SoundsManager;
namespace Ads {
class AdsManager;
}
}  // namespace Maroway

namespace Maroway::UI {

class BaseScreenView;

class BaseScreenController : public engine::Component, public di::Injectable {
public:
    // Makes the screen's page the active page (withoutHide: the old page stays visible under it).
    virtual void ShowScreen(bool withoutHide = false);
    // Switches the page on; the page stack and the transition are untouched. A screen shown this
    // way (or with withoutHide) over a page is a popup: its controller derives from
    // BasePopupController, so the back key stays off the page beneath.
    virtual void ShowScreenDirectly();
    // Updates the banner as the view says, then returns to the page this one replaced.
    virtual void GoBack();
    // No onReady: switch the page off at once. With one: the hide transition (if any), then onReady.
    virtual void HideScreen(std::function<void()> onReady = {});
    virtual UIPage* GetPage();
    // Waits 0.1 seconds, then GoBack() (dispatched virtually).
    virtual engine::Routine GoBackJob();

    static constexpr float GoBackDelay = 0.1f;

    // One rule for every way back that waits (for an interstitial, the delay, a transition):
    // BeginWayBack is refused while one from this visit of the page is under way (the press is
    // dropped and logged), and WayBackDue tells the deferred step whether it is still to run.
    // A way back is void once the page was hidden since (the back key or another way back went
    // first) or shown again; a void step changes nothing, not even the banner.
    bool BeginWayBack();
    bool WayBackDue() const;

    void Inject(const di::Container& container) override;

protected:
    // Creation, first-frame and destroy steps (virtual through engine::Component).
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;
    // The enable and disable hooks only forward to Enabled and Disabled.
    void OnEnable() final { Enabled(); }
    void OnDisable() final { Disabled(); }

    virtual void Enabled();
    virtual void Disabled();
    virtual void SubscribeListeners() {}
    virtual void UnSubscribeListeners() {}

    // Keeps a listener until the screen is disabled: every Disabled ends with ClearSubscriptions,
    // whether or not an override of UnSubscribeListeners chains to its base.
    void Keep(engine::Connection connection) { subscriptions.emplace_back(std::move(connection)); }
    void ClearSubscriptions() { subscriptions.clear(); }
    std::size_t SubscriptionCount() const { return subscriptions.size(); }

    // The view as its screen's own type; null if it is another kind, logged with `what` unless
    // that is empty (the screens whose view may be absent or of a shared base kind).
    template <class V> V* ViewAs(std::string_view what = {}) {
        auto* typed = dynamic_cast<V*>(view.Get());
        if (!typed && !what.empty()) LogWrongView(what);
        return typed;
    }

    bool IsButtonsBlocked() const { return isButtonsBlocked; }
    void SetIsButtonsBlocked(bool value) { isButtonsBlocked = value; }

    engine::Ref<BaseScreenView> view;            // found in the creation step
    engine::Ref<WindowsManager> windowsManager;  // injected
    engine::Ref<SoundsManager> soundsManager;    // injected
    Ads::AdsManager* adsManager = nullptr;       // injected
    bool IsStartPassed = false;

private:
    static engine::Routine RunGoBackJob(engine::Ref<BaseScreenController> self);
    void LogWrongView(std::string_view what) const;

    std::vector<engine::ScopedConnection> subscriptions;
    std::optional<UIPage::WayBack> wayBack;

    bool isButtonsBlocked = false;
};

}  // namespace Maroway::UI
