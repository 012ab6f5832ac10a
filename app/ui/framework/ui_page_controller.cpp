#include "app/ui/framework/ui_page_controller.h"

#include <algorithm>
#include <utility>

#include "app/ui/framework/base_popup_controller.h"
#include "app/ui/framework/ui_page.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace Maroway::UI {

engine::Ref<UIPage> UIPageController::activeNow;
std::vector<engine::Ref<BasePopupController>> UIPageController::popups;
std::string UIPageController::backKeyNote;
// One active page and one set of popups for the whole application; a restarted app starts with none.
const engine::FreshStart UIPageController::freshStart("UIPageController", [](engine::Engine&) {
    activeNow = nullptr;
    popups.clear();
    backKeyNote.clear();
});

UIPageController::UIPageController(int maxCountShowed) : maxCountShowed(maxCountShowed) {}

std::string UIPageController::TextForm(const UIPage* page) {
    return page ? page->ToString() : std::string();
}

void UIPageController::Show(UIPage* show) {
    engine::LogInfo("Page -> " + TextForm(show));
    // Strictly more: with the limit 256 the list grows to 257 entries before the first cut.
    if (Count() > maxCountShowed) {
        engine::Ref<UIPage> last = showed.back();
        showed.clear();
        showed.push_back(last);
    }
    showed.emplace_back(show);
    SetActiveNow(show);
}

void UIPageController::Hide() {
    if (Count() < 2) {
        // Removing the root page would leave no page to go back to or replace; keep it.
        engine::LogWarning("Page stack keeps its root page; nothing removed -> " +
                           std::to_string(Count()));
        return;
    }
    showed.pop_back();
    SetActiveNow(showed.back().Get());
}

UIPage* UIPageController::At(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return showed[static_cast<std::size_t>(i)].Get();
}

void UIPageController::SetActiveNow(UIPage* page) { activeNow = page; }

void UIPageController::PopupUp(BasePopupController* popup) {
    if (!popup) return;
    PopupDown(popup);
    popups.emplace_back(popup);
}

void UIPageController::PopupDown(BasePopupController* popup) {
    // Destroyed popups read as empty and go too.
    std::erase_if(popups,
                  [popup](const engine::Ref<BasePopupController>& p) { return !p || p == popup; });
}

BasePopupController* UIPageController::TopPopup() {
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if (auto* popup = it->Get()) return popup;
    return nullptr;
}

void UIPageController::NoteBackKey(std::string receiver) { backKeyNote = std::move(receiver); }

std::string UIPageController::TakeBackKeyNote() {
    return std::exchange(backKeyNote, std::string());
}

}  // namespace Maroway::UI
