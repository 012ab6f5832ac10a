// A screen component with a transition of its own, played by its page when the page is replaced
// (reversed) and when it is returned to (forwards). Unlike a view it never touches a page, and its
// Hide plays the reverse transition whenever withAnimation is set.
#pragma once

#include <functional>
#include <vector>

#include "app/ui/framework/base_animation_element.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "platform/di/injectable.h"

namespace Maroway {

class WindowsManager;
class SoundsManager;
class TweenController;

class BaseScreen : public engine::Component, public di::Injectable {
public:
    // Set in the scene.
    engine::Ref<engine::Button> closeButton;  // may be absent
    bool withAnimation = false;
    std::vector<engine::Ref<BaseAnimationElement>> animationElements;

    bool WithAnimation() const { return withAnimation; }
    bool IsButtonsBlocked() const { return isButtonsBlocked; }

    virtual void OnCloseEvent();  // plays the click sound
    void Show();
    void Hide(std::function<void()> onReady);

    void Inject(const di::Container& container) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void SetIsButtonsBlocked(bool value) { isButtonsBlocked = value; }

    engine::Ref<WindowsManager> windowsManager;    // injected
    engine::Ref<SoundsManager> soundsManager;      // injected
    engine::Ref<TweenController> tweenController;  // injected

private:
    void StartSequence(bool isReverse, std::function<void()> onFinish);

    bool isButtonsBlocked = false;
    engine::ScopedConnection closeClick;
};

}  // namespace Maroway
