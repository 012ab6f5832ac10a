// A page makes a screen visible and invisible: it switches the screen's scene object on and off,
// remembers the page it replaced, goes back to it on request or on the device's back key, and
// registers itself with the page stack whenever it becomes the active page. When its object also
// carries an animated BaseScreen, that component's transition plays as the page is replaced and
// returned to.
//
// The page's object needs a canvas group; add pages with UIPage::AddTo, which adds one first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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

    // A way back that has begun (a close, a back button): from then on the page takes no presses
    // (the back key still takes it back at once), and the deferred step that ends the way back
    // runs only while the ticket holds: not once the page was hidden since (the back key went
    // first, or another way back) or shown again.
    class WayBack {
    public:
        WayBack() = default;
        bool Holds() const;

    private:
        friend class UIPage;
        WayBack(UIPage* page, std::uint64_t visit) : page_(page), visit_(visit) {}
        engine::Ref<UIPage> page_;
        std::uint64_t visit_ = 0;
    };
    // None when a way back from this visit has begun already, or the page is not visible.
    std::optional<WayBack> BeginWayBack();

    // The page this one replaced last (the `hide` field); none until a ShowThis found another.
    UIPage* PreviousPage() const { return hide.Get(); }
    bool IsVisible() const;

    void Inject(const di::Container& container) override;

protected:
    virtual void Initialize();
    void OnFirstFrame() override;
    void OnUpdate() override;
    void OnDisable() override;

    engine::Ref<UIPage> hide;
    engine::Ref<engine::CanvasGroup> canvas;

private:
    void AnimateShowThis();
    void AnimateHideThis(std::function<void()> onFinish);
    void ShowThisInternal(UIPage* page, bool withoutHide);
    void Register();  // uiPageController.Show(this)
    void SetPressable(bool pressable);
    void EndHandOver();
    void NewVisit();

    UIPageController* uiPageController = nullptr;  // injected
    bool firstFramePassed = false;
    bool shownBeforeFirstFrame = false;
    bool leaving = false;
    bool handingOver = false;  // another page waits for this one's hide transition to take over
    std::uint64_t visit = 0;   // a new one each time the page is hidden or registered again
};

}  // namespace Maroway::UI
