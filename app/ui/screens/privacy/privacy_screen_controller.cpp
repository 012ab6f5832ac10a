#include "app/ui/screens/privacy/privacy_screen_controller.h"

#include "app/core/sounds_manager.h"
#include "app/ui/screens/privacy/privacy_screen_view.h"
#include "engine/log.h"

namespace Maroway::UI::PrivacyScreen {

void PrivacyScreenController::OnCreate() {
    BaseScreenControllerWithClose::OnCreate();
    currentView = dynamic_cast<PrivacyScreenView*>(view.Get());
    if (!currentView) engine::LogError("Privacy screen without a privacy view -> " + Object().Name());
}

void PrivacyScreenController::Enabled() {
    BaseScreenControllerWithClose::Enabled();
    if (auto* v = currentView.Get())
        if (auto* b = v->AcceptButton()) b->onClick.AddListener(this, &PrivacyScreenController::OnAcceptButtonClick);
}

void PrivacyScreenController::Disabled() {
    BaseScreenControllerWithClose::Disabled();
    if (auto* v = currentView.Get())
        if (auto* b = v->AcceptButton())
            b->onClick.RemoveListener(this, &PrivacyScreenController::OnAcceptButtonClick);
}

void PrivacyScreenController::OnAcceptButtonClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    OnCloseEvent();
}

}  // namespace Maroway::UI::PrivacyScreen
