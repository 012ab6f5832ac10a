#include "app/ui/screens/consent/consent_screen_view.h"

#include "engine/log.h"

namespace Maroway::UI::ConsentScreen {

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (auto* o = object.Get()) o->SetActive(active);
}

}  // namespace

// The flag follows the sub-page shown, so the settings button always switches to the other one.
void ConsentScreenView::ShowConsentText() {
    showToggles = false;
    SetActive(settingsTextHeader, false);
    SetActive(mainSubPage, true);
    SetActive(settingsSubPage, false);
}

void ConsentScreenView::ShowSettings() {
    showToggles = true;
    SetActive(settingsTextHeader, true);
    SetActive(mainSubPage, false);
    SetActive(settingsSubPage, true);
}

void ConsentScreenView::ShowToggles() {
    engine::LogInfo("SHOW TOGGLES");
    if (showToggles)
        ShowConsentText();
    else
        ShowSettings();
}

}  // namespace Maroway::UI::ConsentScreen
