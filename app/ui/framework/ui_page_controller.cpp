#include "app/ui/framework/ui_page_controller.h"

#include "app/ui/framework/ui_page.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace Maroway::UI {

engine::Ref<UIPage> UIPageController::activeNow;
bool UIPageController::resetRegistered = false;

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
        engine::LogWarning("Page stack keeps its root page; nothing removed -> " + std::to_string(Count()));
        return;
    }
    showed.pop_back();
    SetActiveNow(showed.back().Get());
}

UIPage* UIPageController::At(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return showed[static_cast<std::size_t>(i)].Get();
}

void UIPageController::SetActiveNow(UIPage* page) {
    activeNow = page;
    if (!resetRegistered) {
        // One active page for the whole application; a restarted app starts with none.
        engine::Engine::OnReset([] {
            activeNow = nullptr;
            resetRegistered = false;
        });
        resetRegistered = true;
    }
}

}  // namespace Maroway::UI
