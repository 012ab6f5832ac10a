/*
 * Runs a screen's own transition and keeps a button flag raised while it plays. Show and Hide
 * raise the flag and hand the same element list to TransitionSequence, forwards or reversed; its
 * callbacks lower the flag and then continue the caller's work.
 */
#include "app/ui/framework/base_screen.h"

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/transition_sequence.h"
#include "app/ui/framework/tween_controller.h"
#include "platform/di/container.h"

namespace Maroway {

void BaseScreen::Inject(const di::Container& container) {
    windowsManager = &container.Resolve<WindowsManager>();
    soundsManager = &container.Resolve<SoundsManager>();
    tweenController = &container.Resolve<TweenController>();
}

void BaseScreen::OnCreate() {
    if (auto* button = closeButton.Get())
        closeClick = button->onClick.AddListener(this, &BaseScreen::OnCloseEvent);
}

void BaseScreen::OnDestroy() {
    if (auto* button = closeButton.Get()) button->onClick.RemoveAllListeners();
}

void BaseScreen::OnCloseEvent() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
}

void BaseScreen::Show() {
    isButtonsBlocked = true;
    if (withAnimation) StartSequence(false, {});
}

void BaseScreen::Hide(std::function<void()> onReady) {
    isButtonsBlocked = true;
    // Without animation onReady runs before Hide returns; with it, only after the reversed
    // sequence, so a caller must cope with both.
    if (withAnimation)
        StartSequence(true, std::move(onReady));
    else if (onReady)
        onReady();
}

void BaseScreen::StartSequence(bool isReverse, std::function<void()> onFinish) {
    // The sequence may outlast the screen, so the callback checks a handle instead of using a bare
    // this.
    engine::Ref<BaseScreen> self(this);
    auto unblock = [self] {
        if (self) self->isButtonsBlocked = false;
    };
    TransitionSequence::Start(tweenController.Get(), Object().Name(), animationElements, isReverse,
                              std::move(unblock), std::move(onFinish));
}

}  // namespace Maroway
