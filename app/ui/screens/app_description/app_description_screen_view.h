// A mod's description page: its content scrolls, and its install button starts the install road.
#pragma once

#include "app/ui/framework/base_screen_view_with_close.h"
#include "engine/widgets.h"

namespace Maroway::UI::AppDescriptionScreen {

class AppDescriptionScreenView : public BaseScreenViewWithClose {
public:
    // Set in the scene; modId equals the page's index among the window manager's description pages.
    int modId = 0;
    engine::Ref<engine::Button> installButton;
    engine::Ref<engine::ScrollView> contentScroll;

    int ModId() const { return modId; }
    engine::Button* InstallButton() const { return installButton.Get(); }
    engine::ScrollView* ContentScroll() const { return contentScroll.Get(); }
};

}  // namespace Maroway::UI::AppDescriptionScreen
