// A result text and an OK button that shows only for a successful saving.
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI::SavingScreenResult {

class SavingScreenResultView : public BaseScreenView {
public:
    // Set in the scene.
    engine::Ref<engine::TextLabel> resultText;
    engine::Ref<engine::Button> okBtn;

    engine::TextLabel* ResultText() const { return resultText.Get(); }
    engine::Button* OkBtn() const { return okBtn.Get(); }

    // The OK button's object is switched on for a successful result and off otherwise.
    void SetButtonOkState(bool isSuccessful);
};

}  // namespace Maroway::UI::SavingScreenResult
