/*
 * Carries out navigation for a screen by passing it to the view or the page beside it, and ties
 * listeners to the time the screen is enabled. A delayed return takes a path of its own:
 * BeginWayBack stores the page's token, GoBackJob waits, and WayBackDue checks the token before
 * GoBack runs.
 */
#include "app/ui/framework/base_screen_controller.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/base_screen_view.h"
#include "app/ui/framework/ui_page.h"
#include "engine/log.h"
#include "platform/di/container.h"

namespace Maroway::UI {

void BaseScreenController::Inject(const di::Container& container) {
    windowsManager = &container.Resolve<WindowsManager>();
    soundsManager = &container.Resolve<SoundsManager>();
    adsManager = &container.Resolve<Ads::AdsManager>();
}

void BaseScreenController::OnCreate() {
    view = GetComponent<BaseScreenView>();
    if (!view)
        engine::LogError("Screen controller without a view on its object -> " + Object().Name());
}

void BaseScreenController::LogWrongView(std::string_view what) const {
    engine::LogError(std::string(what) + " -> " + Object().Name());
}

void BaseScreenController::OnFirstFrame() { IsStartPassed = true; }

void BaseScreenController::OnDestroy() {}

void BaseScreenController::Enabled() { SubscribeListeners(); }

void BaseScreenController::Disabled() {
    UnSubscribeListeners();
    ClearSubscriptions();
}

void BaseScreenController::ShowScreen(bool withoutHide) {
    if (auto* v = view.Get()) v->Show(withoutHide);
}

void BaseScreenController::ShowScreenDirectly() {
    if (UIPage* page = GetPage()) page->Show();
}

void BaseScreenController::GoBack() {
    if (auto* v = view.Get()) v->GoBack();
}

void BaseScreenController::HideScreen(std::function<void()> onReady) {
    if (auto* v = view.Get()) v->Hide(std::move(onReady));
}

UIPage* BaseScreenController::GetPage() {
    auto* v = view.Get();
    return v ? v->Page() : nullptr;
}

bool BaseScreenController::BeginWayBack() {
    UIPage* page = GetPage();
    if (!page) return true;  // nothing to guard: the way back runs as it did
    // The page refuses while it is leaving and also while it is hidden. A refusal leaves wayBack
    // as it was, so a step already waiting is still judged by the first press.
    auto begun = page->BeginWayBack();
    if (!begun) {
        engine::LogInfo("Page is on its way back already; press dropped -> " + Object().Name());
        return false;
    }
    wayBack = std::move(begun);
    return true;
}

bool BaseScreenController::WayBackDue() const {
    // With no token there is nothing to check and the step runs. A token holds only for its own
    // visit: one taken at visit 3 fails once hiding the page has raised the count to 4.
    if (!wayBack || wayBack->Holds()) return true;
    engine::LogInfo("Way back overtaken; nothing done -> " + Object().Name());
    return false;
}

// The handle is taken when the routine is made: it runs on the dispatcher, and the screen may be
// gone before its first step as well as after the wait.
engine::Routine BaseScreenController::GoBackJob() {
    return RunGoBackJob(engine::Ref<BaseScreenController>(this));
}

// Static, with the handle as a parameter, so the coroutine keeps its own copy and does not depend
// on this after the wait.
engine::Routine BaseScreenController::RunGoBackJob(engine::Ref<BaseScreenController> self) {
    co_await engine::WaitForSeconds{GoBackDelay};
    if (self && self->WayBackDue()) self->GoBack();
}

}  // namespace Maroway::UI
