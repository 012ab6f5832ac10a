/*
 * Puts one message over the current page and takes it away again. OnCreate stores the typed view,
 * which the later steps read through a handle that may be empty. A failed address fills the text
 * and opens the popup; the yes button and the back key both end in OnYesButtonClick, which closes
 * it through the windows manager.
 */
#include "app/ui/screens/universal_message/universal_message_controller.h"

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/screens/universal_message/universal_message_view.h"
#include "engine/engine.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::UniversalMessage {

void UniversalMessageController::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<UniversalMessageView>();
    // For the component's life, not only while the popup shows.
    urlFailed = GetEngine().onUrlFailed.AddListener(this, &UniversalMessageController::OnUrlFailed);
}

void UniversalMessageController::OnDestroy() {
    // Dropped before the base teardown, so a later failure finds no listener here.
    urlFailed = {};
    BaseScreenController::OnDestroy();
}

void UniversalMessageController::OnUrlFailed(const std::string& url) {
    std::string text = l10n::Localization::Instance().GetString("Translations", kOpenFailedKey);
    // Only the first "{0}" is replaced, its length being the 3; a text without one is shown
    // unchanged.
    if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, url);
    SetMessage(text);
    ShowScreenDirectly();
}

void UniversalMessageController::SubscribeListeners() {
    BaseScreenController::SubscribeListeners();
    if (auto* v = currentView.Get(); v && v->YesButton())
        Keep(v->YesButton()->onClick.AddListener(this,
                                                 &UniversalMessageController::OnYesButtonClick));
}

void UniversalMessageController::SetMessage(const std::string& text) {
    if (auto* v = currentView.Get(); v && v->MessageText()) v->MessageText()->text = text;
}

std::string UniversalMessageController::OnBackKey() {
    OnYesButtonClick();
    return "closed";
}

void UniversalMessageController::OnYesButtonClick() {
    if (soundsManager) soundsManager->PlayClick();
    if (windowsManager) windowsManager->HideUniversalMessage();
}

}  // namespace Maroway::UI::UniversalMessage
