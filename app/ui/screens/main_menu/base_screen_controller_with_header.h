// A controller whose screen carries the language header. A language choice selects its locale at
// once; one frame later, at the end of the frame, OnLanguageChanged is raised, the locale code is
// stored under "locale" and the selector closes (the only way it closes).
#pragma once

#include "app/ui/framework/base_screen_controller.h"
#include "engine/event.h"
#include "platform/l10n/system_language.h"

namespace Maroway::UI {

class BaseScreenViewWithHeader;

class BaseScreenControllerWithHeader : public BaseScreenController {
public:
    static constexpr const char* LocaleKey = "locale";

    // Raised after every language change; lives for the whole run.
    static engine::Event<> OnLanguageChanged;

protected:
    void OnCreate() override;
    // Own handlers (SubscribeListeners) first, then the header's buttons.
    void Enabled() override;
    void Disabled() override;

    engine::Ref<BaseScreenViewWithHeader> currentView;  // none when the view is of another type

private:
    void LangButtonClick(l10n::SystemLanguage language);
    engine::Routine LanguageChangedJob();
    void ShowLanguageSelector();
    void HideLanguageSelector();
    void OnRuLangBtnClick();
    void OnEnLangBtnClick();
    void OnPtLangBtnClick();
    void PlayClick();
};

}  // namespace Maroway::UI
