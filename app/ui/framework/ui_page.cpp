#include "app/ui/framework/ui_page.h"

#include "app/ui/framework/base_screen.h"
#include "app/ui/framework/base_screen_view.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/check.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/di/container.h"

namespace Maroway::UI {

UIPage& UIPage::AddTo(engine::SceneObject& object) {
    if (!object.GetComponent<engine::CanvasGroup>()) object.AddComponent<engine::CanvasGroup>();
    return object.AddComponent<UIPage>();
}

void UIPage::Inject(const di::Container& container) {
    uiPageController = &container.Resolve<UIPageController>();
}

void UIPage::Initialize() {
    canvas = GetComponent<engine::CanvasGroup>();
    if (!canvas)
        engine::LogWarning("Page without a canvas group; add it with UIPage::AddTo -> " +
                           Object().Name());
}

void UIPage::OnFirstFrame() {
    Initialize();
    firstFramePassed = true;
    // Shown before its own first frame (a page that draws above the page that showed it runs its
    // first-frame hook later): it stays shown and registered.
    if (shownBeforeFirstFrame) return;
    if (deactivateIsStart)
        Object().SetActive(false);
    else
        Register();
}

// Only the active page answers the key, and only once per press: a page covered by another (the
// install page under the result page of a manual install) stays where it is, and the page that a
// Back() showed does not take the same press later in this frame. Under a popup the key is the
// popup's: going back would leave the popup up over another page.
void UIPage::OnUpdate() {
    if (!hideIsByEscape || handingOver || UIPageController::ActiveNow() != this) return;
    if (UIPageController::TopPopup()) return;
    if (!GetEngine().GetInput().TakeBackKey()) return;
    // The screen's own way back where there is one: it also leaves the banner as the page
    // returned to wants it (back from a description to the mod list brings the banner back).
    if (auto* view = GetComponent<BaseScreenView>())
        view->GoBack();
    else
        Back();
    const UIPage* now = UIPageController::ActiveNow();
    UIPageController::NoteBackKey(
        "the " + Object().Name() + " page (" +
        (now && now != this ? "back to " + now->Object().Name() : "stays") + ")");
}

// Whatever hid the page ends the visit: a way back begun during it has nothing left to do.
void UIPage::OnDisable() { NewVisit(); }

// Shown again, or hidden: a way back begun before has nothing left to do.
void UIPage::NewVisit() {
    ++visit;
    leaving = false;
    handingOver = false;
    SetPressable(true);
}

void UIPage::EndHandOver() {
    handingOver = false;
    if (!leaving) SetPressable(true);
}

std::optional<UIPage::WayBack> UIPage::BeginWayBack() {
    if (leaving || !IsVisible()) return std::nullopt;
    leaving = true;
    SetPressable(false);
    return WayBack(this, visit);
}

bool UIPage::WayBack::Holds() const {
    const UIPage* page = page_.Get();
    return page && page->visit == visit_ && page->IsVisible();
}

void UIPage::SetPressable(bool pressable) {
    if (auto* group = GetComponent<engine::CanvasGroup>()) group->interactable = pressable;
}

void UIPage::Show() { Object().SetActive(true); }

void UIPage::Hide() { Object().SetActive(false); }

bool UIPage::IsVisible() const { return Object().ActiveInHierarchy(); }

void UIPage::ShowThis(bool withoutHide) {
    UIPage* previous = UIPageController::ActiveNow();
    if (withoutHide) {
        ShowThisInternal(previous, true);
        return;
    }
    if (!previous) {
        // Nothing to hide: the page simply takes over.
        engine::LogWarning("Page shown in place of no active page -> " +
                           UIPageController::TextForm(this));
        ShowThisInternal(nullptr, false);
        return;
    }
    // The hand-over may wait for the previous page's reverse transition; either page may be gone
    // by then.
    engine::Ref<UIPage> self(this);
    engine::Ref<UIPage> replaced(previous);
    // Being replaced, the old page takes no presses and not the back key: a way back from it now
    // would be overtaken by the page coming, which would open over wherever it led.
    previous->handingOver = true;
    previous->SetPressable(false);
    previous->AnimateHideThis([self, replaced] {
        if (auto* old = replaced.Get()) old->EndHandOver();
        if (self) self->ShowThisInternal(replaced.Get(), false);
    });
}

void UIPage::ShowThisInternal(UIPage* page, bool withoutHide) {
    if (!firstFramePassed) shownBeforeFirstFrame = true;
    if (IsVisible()) NewVisit();
    Register();
    if (page && page != this) {
        if (!withoutHide) page->Hide();
        hide = page;
    }
    Show();
}

void UIPage::Back() {
    UIPage* previous = backPage ? backPage.Get() : hide.Get();
    if (!previous) return;
    // A hidden page has already been left: going back again would show its previous page over
    // whatever the user opened since (closing the help screen has two ways back when no
    // interstitial shows).
    if (!IsVisible()) {
        engine::LogInfo("Page is hidden; no way back from it -> " + Object().Name());
        return;
    }
    Hide();
    previous->ShowPrevent();
}

void UIPage::ShowPrevent() {
    if (IsVisible()) NewVisit();  // registered again while still shown (over a settings page)
    Object().SetActive(true);
    AnimateShowThis();
    Register();
}

void UIPage::ShowActive() {
    if (UIPageController::ActiveNow() == this) {
        if (auto* group = canvas.Get()) group->blocksRaycasts = true;
    } else {
        Hide();
    }
}

void UIPage::AnimateShowThis() {
    auto* screen = GetComponent<BaseScreen>();
    if (screen && screen->WithAnimation()) screen->Show();
}

void UIPage::AnimateHideThis(std::function<void()> onFinish) {
    auto* screen = GetComponent<BaseScreen>();
    if (screen && screen->WithAnimation())
        screen->Hide(std::move(onFinish));
    else if (onFinish)
        onFinish();
}

void UIPage::Register() {
    if (!engine::Check(
            uiPageController != nullptr,
            "Page has no page stack (not injected); not registered -> " + Object().Name()))
        return;
    uiPageController->Show(this);
}

}  // namespace Maroway::UI
