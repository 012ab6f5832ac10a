/*
 * Wires the language header of a screen and carries a language choice through to the end of the
 * frame. Enabling attaches the handlers and disabling drops them. Each of the three language
 * buttons leads to LangButtonClick, which selects the locale and starts a job; the job raises the
 * shared event, then stores the code and closes the selector.
 */
#include "app/ui/screens/main_menu/base_screen_controller_with_header.h"

#include "app/core/sounds_manager.h"
#include "app/ui/screens/main_menu/base_screen_view_with_header.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI {

// One event for all header screens, so a listener hears a change whichever of them it was made on.
engine::Event<> BaseScreenControllerWithHeader::OnLanguageChanged;

// An override in a derived controller must call this one: without currentView, Enabled attaches
// none of the header's buttons.
void BaseScreenControllerWithHeader::OnCreate() {
    BaseScreenController::OnCreate();
    currentView = ViewAs<BaseScreenViewWithHeader>("Header screen without a header view");
}

void BaseScreenControllerWithHeader::Enabled() {
    SubscribeListeners();
    auto* v = currentView.Get();
    if (!v) return;
    if (auto* b = v->LanguageBtn())
        Keep(b->onClick.AddListener(this, &BaseScreenControllerWithHeader::ShowLanguageSelector));
    if (auto* b = v->RuLangBtn())
        Keep(b->onClick.AddListener(this, &BaseScreenControllerWithHeader::OnRuLangBtnClick));
    if (auto* b = v->EnLangBtn())
        Keep(b->onClick.AddListener(this, &BaseScreenControllerWithHeader::OnEnLangBtnClick));
    if (auto* b = v->PtLangBtn())
        Keep(b->onClick.AddListener(this, &BaseScreenControllerWithHeader::OnPtLangBtnClick));
}

void BaseScreenControllerWithHeader::Disabled() {
    UnSubscribeListeners();
    ClearSubscriptions();
    auto* v = currentView.Get();
    if (!v) return;
    for (engine::Button* b : {v->RuLangBtn(), v->EnLangBtn(), v->PtLangBtn()})
        if (b) b->onClick.RemoveAllListeners();
}

void BaseScreenControllerWithHeader::PlayClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
}

void BaseScreenControllerWithHeader::OnRuLangBtnClick() {
    PlayClick();
    LangButtonClick(l10n::SystemLanguage::Russian);
}

void BaseScreenControllerWithHeader::OnEnLangBtnClick() {
    PlayClick();
    LangButtonClick(l10n::SystemLanguage::English);
}

void BaseScreenControllerWithHeader::OnPtLangBtnClick() {
    PlayClick();
    LangButtonClick(l10n::SystemLanguage::Portuguese);
}

// The locale is selected before the job starts, so listeners of OnLanguageChanged already read
// texts in the new language. Choosing the language in use takes the same path.
void BaseScreenControllerWithHeader::LangButtonClick(l10n::SystemLanguage language) {
    PlayClick();
    l10n::Localization::Instance().SetSelectedLocale(l10n::Locale::FromSystemLanguage(language));
    engine::Job::Make(LanguageChangedJob()).Start();
}

engine::Routine BaseScreenControllerWithHeader::LanguageChangedJob() {
    // The job runs on the dispatcher: the screen may be gone by the end of the frame.
    engine::Ref<BaseScreenControllerWithHeader> self(this);
    co_await engine::WaitForEndOfFrame{};
    // Raised before the check on self: the event is static and needs no screen. The check comes
    // after it, so it also covers a listener that destroys this screen; storing the code and
    // closing the selector do need the screen.
    OnLanguageChanged.Invoke();
    if (!self) co_return;
    const auto& selected = l10n::Localization::Instance().SelectedLocale();
    self->GetEngine().Prefs().SetString(LocaleKey, selected ? selected->code : "");
    self->HideLanguageSelector();
}

// The language in use carries its mark (a button's "currentMark" child).
void BaseScreenControllerWithHeader::ShowLanguageSelector() {
    PlayClick();
    auto* v = currentView.Get();
    if (!v) return;
    const auto& selected = l10n::Localization::Instance().SelectedLocale();
    const std::string code = selected ? selected->code : "";
    const std::pair<engine::Button*, const char*> buttons[] = {
        {v->RuLangBtn(), "ru"}, {v->EnLangBtn(), "en"}, {v->PtLangBtn(), "pt"}};
    // The first two letters decide, so "pt-BR" marks the "pt" button. With no locale selected the
    // code is empty and every mark goes off. Marks are set afresh at each opening, before the
    // selector is shown.
    for (const auto& [button, language] : buttons)
        if (auto* mark = button ? button->Object().Find("currentMark") : nullptr)
            mark->SetActive(code.substr(0, 2) == language);
    if (auto* selector = v->LanguageSelector()) selector->SetActive(true);
}

void BaseScreenControllerWithHeader::HideLanguageSelector() {
    if (auto* v = currentView.Get())
        if (auto* selector = v->LanguageSelector()) selector->SetActive(false);
}

}  // namespace Maroway::UI
