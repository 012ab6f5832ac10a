/*
 * Runs start-up as a race between a timer and an ad load. Loading lets StartLoading run at once or
 * after the consent page; StartLoading starts the timer, the rotation and the load in that order.
 * TimerRoutine and OnInterstitialLoadFinished both lead to ToMainMenu, and whether timerJob still
 * runs decides if a finished load may go there. The callbacks hold a Ref to the controller and
 * test it before use, as they may outlive the screen.
 */
#include "app/ui/screens/loading/loading_screen_controller.h"

#include <cmath>
#include <cstdio>

#include "app/ads/ads_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/screens/loading/loading_screen_view.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/tween/shortcuts.h"

namespace Maroway::UI::LoadingScreen {

namespace {

// The integer with at least two digits: "07", "42", "100".
std::string TwoDigits(long value) {
    // 24 bytes hold even the longest 64-bit long: a sign, 19 digits and the terminator make 21.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02ld", value);
    return buf;
}

}  // namespace

void LoadingScreenController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<LoadingScreenView>("Loading screen without a loading view");
}

void LoadingScreenController::OnFirstFrame() {
    BaseScreenController::OnFirstFrame();
    SetOverlay(true);
    Loading();
}

void LoadingScreenController::SetOverlay(bool on) {
    if (auto* v = currentView.Get())
        if (auto* overlay = v->PreloaderOverlay()) overlay->SetActive(on);
}

void LoadingScreenController::Loading() {
    if (!adsManager || !adsManager->NeedShowConsentPage()) {
        StartLoading();
        return;
    }
    SetOverlay(false);
    engine::Ref<LoadingScreenController> self(this);
    windowsManager->ShowConsentPage([self] {
        if (self) self->StartLoading();
    });
}

void LoadingScreenController::StartLoading() {
    // A popup delay of 30 gives 60; without an ads manager the target is 0 and the menu follows
    // right after the routine's first wait.
    targetTime = (adsManager ? adsManager->popupDelay : 0) * 2;
    // Started before the load: a load that finishes at once must find the timer running, or
    // OnInterstitialLoadFinished would ignore it.
    timerJob = engine::Job::Make(TimerRoutine()).Start();
    if (auto* v = currentView.Get())
        if (auto* rect = v->RotateBgTrans())
            doRotate = tween::LocalRotate(*rect, -360, 2)
                           .SetRelative()
                           .SetEase(tween::Ease::Linear)
                           .SetLoops(-1);
    if (!adsManager) {
        engine::LogError("Loading without an ads manager; the timer alone hands over -> " +
                         Object().Name());
        return;
    }
    engine::Ref<LoadingScreenController> self(this);
    adsManager->LoadAdmobInterstitial(false, [self] {
        if (self) self->OnInterstitialLoadFinished();
    });
}

engine::Routine LoadingScreenController::TimerRoutine() {
    // A scheduler job: the screen may be destroyed while it waits.
    engine::Ref<LoadingScreenController> self(this);
    co_await engine::WaitForSeconds{1};
    if (!self) co_return;
    SetOverlay(false);
    while (self) {
        // Tested before the division below, so a target of 0 does not reach it. The first second's
        // wait is not counted in currentTime: a target of 60 is met after about 61 seconds.
        if (currentTime >= targetTime) {
            doRotate.Kill(false);
            ToMainMenu();
            co_return;
        }
        currentTime += GetEngine().GetTime().deltaTime;
        if (auto* v = currentView.Get())
            if (auto* label = v->ProgressText())
                label->text = TwoDigits(std::lround(currentTime / targetTime * 100));
        co_await engine::NextFrame{};
    }
}

// Whichever comes first hands over; the other finds the timer stopped.
void LoadingScreenController::OnInterstitialLoadFinished() {
    if (!timerJob.IsRunning()) return;
    // Stopped first, so the timer cannot hand over a second time.
    timerJob.Kill();
    doRotate.Kill(false);
    ToMainMenu();
}

void LoadingScreenController::ToMainMenu() {
    if (auto* windows = windowsManager.Get()) windows->ShowStartMenu();
    Object().SetActive(false);
    if (adsManager) adsManager->ShowBanner();
}

}  // namespace Maroway::UI::LoadingScreen
