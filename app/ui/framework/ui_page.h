// A page makes a screen visible and invisible: it switches the screen's scene object on and off,
// remembers the page it replaced, goes back to it on request or on the device's back key, and
// registers itself with the page stack whenever it becomes the active page. When its object also
// carries an animated BaseScreen, that component's transition plays as the page is replaced and
// returned to.
//
// The page's object needs a canvas group; add pages with UIPage::AddTo, which adds one first.
#pragma once

#include <functional>

#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "platform/di/injectable.h"

namespace Maroway::UI {

class UIPageController;

class UIPage : public engine::Component, public di::Injectable {
public:
    // Adds a canvas group (when missing) and then a page to `object`.
    static UIPage& AddTo(engine::SceneObject& object);

    // Set in the scene.
    bool hideIsByEscape = false;  // the back key takes the user back from this page
    bool deactivateIsStart =
        true;  // at its first frame the page hides itself instead of registering
    // When set, Back() returns to this page whatever page this one replaced (the mod list always
    // leads back to the main menu, also when a description or result page opened it).
    engine::Ref<UIPage> backPage;

    void Show();  // activate the page's scene object
    void Hide();  // deactivate it
    // Makes this page the active page; the page active so far is hidden first (after its
    // animated BaseScreen's reverse transition) unless withoutHide is set.
    void ShowThis(bool withoutHide);
    // Hides this page and returns to backPage when set, else to the page it replaced, if that page
    // still exists. A page that is not visible stays as it is: it has been left already.
    void Back();
    void ShowPrevent();
    void ShowActive();

    // The page this one replaced last (the `hide` field); none until a ShowThis found another.
    UIPage* PreviousPage() const { return hide.Get(); }
    bool IsVisible() const;

    void Inject(const di::Container& container) override;

protected:
    virtual void Initialize();
    void OnFirstFrame() override;
    void OnUpdate() override;

    engine::Ref<UIPage> hide;
    engine::Ref<engine::CanvasGroup> canvas;

private:
    void AnimateShowThis();
    void AnimateHideThis(std::function<void()> onFinish);
    void ShowThisInternal(UIPage* page, bool withoutHide);
    void Register();  // uiPageController.Show(this)

    UIPageController* uiPageController = nullptr;  // injected
    bool firstFramePassed = false;
    bool shownBeforeFirstFrame = false;
};

}  // namespace Maroway::UI
