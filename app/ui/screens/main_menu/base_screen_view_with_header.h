// A view with the language header: a button that opens the language selector, and the selector's
// three language buttons (Russian, English, Portuguese).
#pragma once

#include "app/ui/framework/base_screen_view.h"
#include "engine/widgets.h"

namespace Maroway::UI {

class BaseScreenViewWithHeader : public BaseScreenView {
public:
    // Set in the scene; the selector starts switched off.
    engine::Ref<engine::Button> languageBtn;
    engine::Ref<engine::SceneObject> languageSelector;
    engine::Ref<engine::Button> ruLangBtn;
    engine::Ref<engine::Button> enLangBtn;
    engine::Ref<engine::Button> ptLangBtn;

    engine::Button* LanguageBtn() const { return languageBtn.Get(); }
    engine::SceneObject* LanguageSelector() const { return languageSelector.Get(); }
    engine::Button* RuLangBtn() const { return ruLangBtn.Get(); }
    engine::Button* EnLangBtn() const { return enLangBtn.Get(); }
    engine::Button* PtLangBtn() const { return ptLangBtn.Get(); }
};

}  // namespace Maroway::UI
