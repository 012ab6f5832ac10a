// The page stack: the pages in the order they were registered, and the page active now. One
// instance, made by the container, is shared by every page; the active page is class-wide.
#pragma once

#include <string>
#include <vector>

#include "engine/fresh_start.h"
#include "engine/ref.h"

namespace Maroway::UI {

class UIPage;
class BasePopupController;

class UIPageController {
public:
    static constexpr int DefaultMaxCountShowed = 256;

    explicit UIPageController(int maxCountShowed = DefaultMaxCountShowed);

    // Registers `show` as the newest entry and the active page (none is allowed and logged like
    // any page). Above maxCountShowed entries the list is first cut back to its last entry.
    void Show(UIPage* show);
    // Drops the newest entry; the entry before it becomes active. With fewer than two entries
    // the stack is left as it is (the root page stays) and a warning is logged.
    void Hide();

    // The page registered last; none before the first registration or once it was destroyed.
    static UIPage* ActiveNow() { return activeNow.Get(); }

    int Count() const { return static_cast<int>(showed.size()); }
    // The entry at index i (0 is the oldest); none when out of range or destroyed.
    UIPage* At(int i) const;
    int MaxCountShowed() const { return maxCountShowed; }

    // The engine's text form of a page ("Name (Type)"); empty for none.
    static std::string TextForm(const UIPage* page);

    // Popups lie over the pages, most of them without entering the list. While one is up the back
    // key is the top popup's alone: no page answers it. Like the active page, one set for the whole
    // application; a popup is up from its enable hook to its disable hook.
    static void PopupUp(BasePopupController* popup);
    static void PopupDown(BasePopupController* popup);
    // The popup shown last of those up; none when no popup is up.
    static BasePopupController* TopPopup();

    // What took the back key last ("the ModSelection page (back to MainMenu)"), for transcripts;
    // reading it clears it.
    static void NoteBackKey(std::string receiver);
    static std::string TakeBackKeyNote();

private:
    static void SetActiveNow(UIPage* page);

    std::vector<engine::Ref<UIPage>> showed;
    const int maxCountShowed;

    static engine::Ref<UIPage> activeNow;
    static std::vector<engine::Ref<BasePopupController>> popups;  // in the order shown
    static std::string backKeyNote;
    static const engine::FreshStart freshStart;
};

}  // namespace Maroway::UI
