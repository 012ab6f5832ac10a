/*
 * Carries out a screen's show, hide and back steps on the UIPage of the same object, adding the
 * button block, the transition and the banner. OnCreate finds the page and Inject supplies the
 * managers; a missing page is logged once and its steps are then skipped. Show and Hide share
 * StartSequence, whose end lifts the block.
 */
#include "app/ui/framework/base_screen_view.h"

#include "app/ads/ads_manager.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/transition_sequence.h"
#include "app/ui/framework/tween_controller.h"
#include "app/ui/framework/ui_page.h"
#include "engine/log.h"
#include "platform/di/container.h"

namespace Maroway::UI {

void BaseScreenView::Inject(const di::Container& container) {
    windowsManager = &container.Resolve<WindowsManager>();
    soundsManager = &container.Resolve<SoundsManager>();
    adsManager = &container.Resolve<Ads::AdsManager>();
    tweenController = &container.Resolve<TweenController>();
}

void BaseScreenView::OnCreate() {
    page = GetComponent<UIPage>();
    if (!page) engine::LogError("Screen view without a page on its object -> " + Object().Name());
}

void BaseScreenView::OnFirstFrame() { isStartPassed = true; }

void BaseScreenView::Show(bool withoutHide) {
    if (auto* p = page.Get()) p->ShowThis(withoutHide);
    isButtonsBlocked = true;
    // Starts at once, without waiting for the page hand-over to finish.
    if (withAnimation) StartSequence(false, {});
}

void BaseScreenView::ShowDirectly() {
    if (auto* p = page.Get()) p->Show();
}

// The presence of onReady selects the mode. Without it the page is switched off at once and no
// transition plays, even when withAnimation is set. With it the page is not touched here:
// switching it off is left to the caller, once onReady runs.
void BaseScreenView::Hide(std::function<void()> onReady) {
    isButtonsBlocked = true;
    if (!onReady) {
        if (auto* p = page.Get()) p->Hide();
        return;
    }
    if (withAnimation)
        StartSequence(true, std::move(onReady));
    else
        onReady();
}

// The banner follows the setting of the screen being left, not of the one returned to: with
// withBanner false, HideBanner is called and then the page goes back.
void BaseScreenView::GoBack() {
    if (adsManager) {
        if (withBanner)
            adsManager->ShowBanner();
        else
            adsManager->HideBanner();
    }
    if (auto* p = page.Get()) p->Back();
}

// The two actions are separate because they depend on different things: unblock does nothing once
// this view is gone, while onFinish belongs to the caller and is passed on unchanged.
void BaseScreenView::StartSequence(bool isReverse, std::function<void()> onFinish) {
    engine::Ref<BaseScreenView> self(this);
    auto unblock = [self] {
        if (self) self->isButtonsBlocked = false;
    };
    TransitionSequence::Start(tweenController.Get(), Object().Name(), animationElements, isReverse,
                              std::move(unblock), std::move(onFinish));
}

}  // namespace Maroway::UI
