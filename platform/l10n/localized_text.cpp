/*
 * Writes a localised entry into the label beside it when enabled and on each locale change until
 * disabled. The connection and the instance pointer are set and cleared together.
 */
#include "platform/l10n/localized_text.h"

#include "engine/log.h"
#include "engine/widgets.h"
#include "platform/l10n/localization.h"

namespace l10n {

void LocalizedText::OnEnable() {
    Localization& l = Localization::Instance();
    localeChanged_ = l.onSelectedLocaleChanged.AddListener(this, &LocalizedText::Refresh);
    subscribedTo_ = &l;
    // Catches up with locale changes made while the component was disabled.
    Refresh();
}

void LocalizedText::OnDisable() {
    localeChanged_.Reset();
    subscribedTo_ = nullptr;
}

void LocalizedText::Refresh() {
    auto* label = GetComponent<engine::TextLabel>();
    if (!label) {
        if (!reportedNoLabel_)
            engine::LogWarning("LocalizedText: no text label on " + Object().Name());
        reportedNoLabel_ = true;
        return;
    }
    // Refresh is public and may run while disabled, when no instance is held.
    const Localization& l = subscribedTo_ ? *subscribedTo_ : Localization::Instance();
    label->text = l.GetString(table, key);
}

}  // namespace l10n
