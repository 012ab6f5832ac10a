// The loading screen drives start-up: the consent page first when an answer is missing, then a
// first interstitial load (not shown) against its own timer of twice the popup delay; whichever
// ends first hands over to the main menu, once, and requests the banner.
#pragma once

#include "app/ui/framework/base_screen_controller.h"
#include "engine/scheduler.h"
#include "platform/tween/tween.h"

namespace Maroway::UI::LoadingScreen {

class LoadingScreenView;

class LoadingScreenController : public BaseScreenController {
public:
    float CurrentTime() const { return currentTime; }
    float TargetTime() const { return targetTime; }
    bool IsTimerRunning() const { return timerJob.IsRunning(); }
    bool IsRotating() const { return doRotate.IsActive(); }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void Loading();
    void StartLoading();
    engine::Routine TimerRoutine();
    void OnInterstitialLoadFinished();
    void ToMainMenu();
    void SetOverlay(bool on);

    engine::Ref<LoadingScreenView> currentView;
    float currentTime = 0;
    float targetTime = 0;
    engine::Job timerJob;
    tween::Tween doRotate;
};

}  // namespace Maroway::UI::LoadingScreen
