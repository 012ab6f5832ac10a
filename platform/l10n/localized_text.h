// Keeps the text label on its own scene object showing an entry in the selected locale: set on
// enable and again whenever the selected locale changes while enabled.
#pragma once

#include <string>

#include "engine/event.h"
#include "engine/scene.h"

namespace l10n {

class Localization;

class LocalizedText : public engine::Component {
public:
    std::string table = "Translations";
    std::string key;

    void Refresh();  // no label on the object: nothing happens (logged once)

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::ScopedConnection localeChanged_;
    Localization* subscribedTo_ = nullptr;  // the instance the texts come from while enabled
    bool reportedNoLabel_ = false;
};

}  // namespace l10n
