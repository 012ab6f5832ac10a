#include "app/ui/screens/consent/consent_screen_view.h"

#include "engine/log.h"

namespace Maroway::UI::ConsentScreen {

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (auto* o = object.Get()) o->SetActive(active);
}

}  // namespace

void ConsentScreenView::ShowConsentText() {
    SetActive(settingsTextHeader, false);
    SetActive(mainSubPage, true);
    SetActive(settingsSubPage, false);
}

void ConsentScreenView::ShowToggles() {
    engine::LogInfo("SHOW TOGGLES");
    const bool wasShown = showToggles;
    showToggles = !showToggles;
    if (wasShown) {
        SetActive(settingsTextHeader, false);
        ShowConsentText();
        return;
    }
    SetActive(settingsTextHeader, true);
    SetActive(mainSubPage, false);
    SetActive(settingsSubPage, true);
}

}  // namespace Maroway::UI::ConsentScreen
