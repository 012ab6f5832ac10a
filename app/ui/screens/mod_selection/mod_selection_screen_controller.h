// The mod list: its entries open the description pages; closing it returns to the main menu after
// the interstitial step.
#pragma once

#include "app/ui/framework/base_screen_controller_with_close.h"
#include "engine/ref.h"

namespace Maroway::UI::ModSelectionScreen {

class ModSelectionScreenController : public BaseScreenControllerWithClose {
public:
    void OnCloseEvent() override;
    engine::Routine GoBackJob() override;

private:
    static engine::Routine RunGoBackJob(engine::Ref<ModSelectionScreenController> self);
};

}  // namespace Maroway::UI::ModSelectionScreen
