// Base of every screen view: holds the screen's widgets (in derived views) and its transition
// settings, and shows, hides and goes back through the page on the same scene object.
#pragma once

#include <functional>
#include <vector>

#include "app/ui/framework/base_animation_element.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "platform/di/injectable.h"

namespace Maroway {
class WindowsManager;
class SoundsManager;
class TweenController;
namespace Ads {
class AdsManager;
}
}  // namespace Maroway

namespace Maroway::UI {

class UIPage;

class BaseScreenView : public engine::Component, public di::Injectable {
public:
    // Set in the scene.
    bool withAnimation = false;  // play the transition on Show and on Hide with a completion action
    std::vector<engine::Ref<BaseAnimationElement>> animationElements;  // in sequence order
    bool withBanner = true;  // leaving this screen with GoBack shows (true) or hides the banner

    bool WithAnimation() const { return withAnimation; }
    // The page on the view's own object; found in the creation step.
    UIPage* Page() const { return page.Get(); }
    // True while a transition runs: set when Show or Hide begins, cleared only by the end of a
    // transition sequence (so a view without animation keeps it set).
    bool IsButtonsBlocked() const { return isButtonsBlocked; }

    void Show(bool withoutHide = false);
    void ShowDirectly();
    void Hide(std::function<void()> onReady = {});
    void GoBack();

    void Inject(const di::Container& container) override;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void SetIsButtonsBlocked(bool value) { isButtonsBlocked = value; }
    bool IsStartPassed() const { return isStartPassed; }
    void SetIsStartPassed(bool value) { isStartPassed = value; }

    engine::Ref<WindowsManager> windowsManager;  // injected
    engine::Ref<SoundsManager> soundsManager;    // injected
    Ads::AdsManager* adsManager = nullptr;       // injected

private:
    void StartSequence(bool isReverse = false, std::function<void()> onFinish = {});

    bool isButtonsBlocked = false;
    bool isStartPassed = false;
    engine::Ref<TweenController> tweenController;  // injected
    engine::Ref<UIPage> page;
};

}  // namespace Maroway::UI
