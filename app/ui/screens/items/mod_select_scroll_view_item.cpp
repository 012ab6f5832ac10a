#include "app/ui/screens/items/mod_select_scroll_view_item.h"

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"

namespace Maroway::UI::Items {

void ModSelectScrollViewItem::Inject(const di::Container& container) {
    windowsManager = &container.Resolve<WindowsManager>();
    soundsManager = &container.Resolve<SoundsManager>();
}

void ModSelectScrollViewItem::OnFirstFrame() {
    if (auto* button = descriptionButton.Get())
        descriptionClick =
            button->onClick.AddListener(this, &ModSelectScrollViewItem::OnDescriptionButtonClick);
}

// A destroyed entry answers no click, even before it is freed at the end of the frame.
void ModSelectScrollViewItem::OnDestroy() { descriptionClick.Reset(); }

void ModSelectScrollViewItem::OnDescriptionButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    if (windowsManager) windowsManager->ShowAppDescriptionScreen(modId);
}

}  // namespace Maroway::UI::Items
