// The install page's widgets: the two ways to install and the supported versions.
#pragma once

#include "app/ui/screens/install/install_screen_view_base.h"

namespace Maroway::UI::InstallScreen {

class InstallScreenView : public InstallScreenViewBase {
public:
    // Set in the scene.
    engine::Ref<engine::Button> installModButton;          // automatic install
    engine::Ref<engine::Button> installModManuallyButton;  // manual install
    engine::Ref<engine::TextLabel> versionsText;
    engine::Ref<engine::ContentSizeFitter> contentSizeFitter;  // of the page's content

    engine::Button* InstallModButton() const { return installModButton.Get(); }
    engine::Button* InstallModManuallyButton() const { return installModManuallyButton.Get(); }
    engine::TextLabel* VersionsText() const { return versionsText.Get(); }
    engine::ContentSizeFitter* ContentSizeFitter() const { return contentSizeFitter.Get(); }
};

}  // namespace Maroway::UI::InstallScreen
