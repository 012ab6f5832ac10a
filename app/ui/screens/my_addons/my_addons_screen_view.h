// The My add-ons page's widgets: the back button (base), a progress line while the games folder is
// read, the list of rows (each a kind heading or an installed pack), a line for an empty folder,
// and the widgets of the removal's confirmation popup.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "app/ui/framework/base_screen_view_with_close.h"
#include "app/ui/screens/my_addons/my_addons_remove_popup.h"
#include "app/ui/screens/my_addons/world_switches_popup.h"
#include "engine/widgets.h"

namespace Maroway::UI::MyAddonsScreen {

// One row of the list; the controller fills as many as there are entries and switches the others
// off.
struct MyAddonsRow {
    engine::Ref<engine::LayoutRect> rect;
    engine::Ref<engine::CanvasGroup> group;    // alpha 0 while far from the list's viewport
    engine::Ref<engine::SceneObject> heading;  // shown for a kind heading
    engine::Ref<engine::TextLabel> headingText;
    engine::Ref<engine::SceneObject> entry;  // shown for a pack
    engine::Ref<engine::RawImage> icon;
    engine::Ref<engine::SceneObject> placeholderIcon;
    engine::Ref<engine::TextLabel> name;
    engine::Ref<engine::TextLabel> details;  // version, size; or why the pack is broken
    engine::Ref<engine::SceneObject> catalogueMark;
    engine::Ref<engine::Button> removeButton;
    // Where the pack is on ("On in 2 worlds"); pressed, it opens the world switches. Resource and
    // behaviour packs only.
    engine::Ref<engine::Button> worldsButton;
    engine::Ref<engine::TextLabel> worldsText;
};

class MyAddonsScreenView : public BaseScreenViewWithClose {
public:
    // Set in the scene.
    engine::Ref<engine::SceneObject> progress;
    engine::Ref<engine::TextLabel> progressText;
    engine::Ref<engine::SceneObject> emptyText;
    engine::Ref<engine::ScrollView> listScroll;
    // The page is off the start-up road: its rows are made when a list needs them, through
    // makeRow (the new row goes last in the list), and kept for the lists after.
    std::function<MyAddonsRow(std::size_t index)> makeRow;
    std::vector<MyAddonsRow> rows;
    float headingHeight = 110;
    float entryHeight = 200;

    engine::Ref<MyAddonsRemovePopup> confirmPopup;  // its widgets below
    engine::Ref<engine::TextLabel> confirmText;
    engine::Ref<engine::TextLabel> confirmName;
    engine::Ref<engine::TextLabel> confirmError;
    engine::Ref<engine::Button> confirmYesButton;
    engine::Ref<engine::Button> confirmNoButton;

    engine::Ref<WorldSwitchesPopup> worldSwitches;
};

}  // namespace Maroway::UI::MyAddonsScreen
