// One entry of the mod list: its button opens the description page of its mod.
#pragma once

#include "engine/event.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "platform/di/container.h"

namespace Maroway {
class WindowsManager;
class SoundsManager;
}  // namespace Maroway

namespace Maroway::UI::Items {

class ModSelectScrollViewItem : public engine::Component, public di::Injectable {
public:
    // Set in the scene; modId names an existing description page.
    int modId = 0;
    engine::Ref<engine::Button> descriptionButton;

    void Inject(const di::Container& container) override;

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    void OnDescriptionButtonClick();

    engine::Ref<WindowsManager> windowsManager;  // injected
    engine::Ref<SoundsManager> soundsManager;    // injected
    engine::ScopedConnection descriptionClick;
};

}  // namespace Maroway::UI::Items
