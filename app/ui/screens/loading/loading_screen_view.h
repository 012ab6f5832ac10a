// The loading screen's widgets: the start-up overlay, the progress percentage and the rotating
// background element.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::LoadingScreen {

class LoadingScreenView : public BaseScreenView {
public:
    // Set in the scene.
    engine::Ref<engine::SceneObject> preloaderOverlay;
    engine::Ref<engine::TextLabel> progressText;
    engine::Ref<engine::LayoutRect> rotateBgTrans;

    engine::SceneObject* PreloaderOverlay() const { return preloaderOverlay.Get(); }
    engine::TextLabel* ProgressText() const { return progressText.Get(); }
    engine::LayoutRect* RotateBgTrans() const { return rotateBgTrans.Get(); }
};

}  // namespace Maroway::UI::LoadingScreen
