#include "app/ui/screens/consent/consent_screen_view.h"

#include "engine/log.h"
#include "platform/l10n/localized_text.h"

namespace Maroway::UI::ConsentScreen {

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (auto* o = object.Get()) o->SetActive(active);
}

// The settings button names the sub-page it leads to.
void SetLabelKey(const engine::Ref<engine::Button>& button, const char* key) {
    auto* b = button.Get();
    auto* text = b ? b->Object().GetComponentInChildren<l10n::LocalizedText>(true) : nullptr;
    if (!text || text->key == key) return;
    text->key = key;
    text->Refresh();
}

}  // namespace

// The flag follows the sub-page shown, so the settings button always switches to the other one.
void ConsentScreenView::ShowConsentText() {
    showToggles = false;
    SetActive(settingsTextHeader, false);
    SetActive(mainSubPage, true);
    SetActive(settingsSubPage, false);
    SetLabelKey(settingsButton, SettingsKey);
}

void ConsentScreenView::ShowSettings() {
    showToggles = true;
    SetActive(settingsTextHeader, true);
    SetActive(mainSubPage, false);
    SetActive(settingsSubPage, true);
    SetLabelKey(settingsButton, ShowTextKey);
}

void ConsentScreenView::ShowToggles() {
    engine::LogInfo("SHOW TOGGLES");
    if (showToggles)
        ShowConsentText();
    else
        ShowSettings();
}

}  // namespace Maroway::UI::ConsentScreen
