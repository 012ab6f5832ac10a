/*
 * Keeps string tables and a selected locale for each engine, and looks texts up by table and key.
 * Adding a table recomputes the available locales, which GetLocale and the startup choice pick
 * from. Tables therefore belong before ChooseStartupLocale: adding one later does not revisit the
 * selection. A lookup that finds no text logs a warning once per table and key and returns a
 * substitute made from the key.
 */
#include "platform/l10n/localization.h"

#include <memory>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/fresh_start.h"
#include "engine/log.h"

namespace l10n {

namespace {

std::unordered_map<engine::Engine*, std::unique_ptr<Localization>>& Registry() {
    // Never destroyed: an engine torn down during static destruction still reaches it.
    static auto& registry = *new std::unordered_map<engine::Engine*, std::unique_ptr<Localization>>;
    return registry;
}

const engine::FreshStart freshStart("l10n::Localization",
                                    [](engine::Engine& e) { Registry().erase(&e); });

}  // namespace

Localization::Localization(Locale fallback) : fallback_(std::move(fallback)) {}

Localization& Localization::Instance() {
    // Without a current engine the null key gets an instance of its own, separate from every
    // engine's.
    engine::Engine* e = engine::Engine::CurrentOrNull();
    auto& registry = Registry();
    auto& slot = registry[e];
    if (!slot) slot = std::make_unique<Localization>();
    return *slot;
}

void Localization::AddTable(std::string name, StringTable table) {
    // Tested before the insert, which moves name away; a replaced table keeps its place in the
    // order.
    if (!tables_.count(name)) tableOrder_.push_back(name);
    tables_.insert_or_assign(std::move(name), std::move(table));
    RebuildAvailable();
}

void Localization::LoadTable(std::string name, const std::filesystem::path& csvFile) {
    AddTable(std::move(name), StringTable::LoadFile(csvFile));  // throws before anything changes
}

const StringTable* Localization::GetTable(std::string_view name) const {
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

void Localization::RebuildAvailable() {
    available_.clear();
    for (const auto& name : tableOrder_)
        for (const auto& code : tables_.at(name).LocaleCodes()) {
            Locale l = Locale::FromCode(code);
            bool known = false;
            // Codes are compared after FromCode normalises them, so "pt_BR" in one table and
            // "pt-BR" in another give one entry.
            for (const auto& a : available_) known = known || a == l;
            if (!known) available_.push_back(std::move(l));
        }
}

std::optional<Locale> Localization::GetLocale(std::string_view code) const {
    const Locale wanted = Locale::FromCode(code);
    for (const auto& l : available_)
        if (l == wanted) return l;
    return std::nullopt;
}

void Localization::SetSelectedLocale(std::optional<Locale> locale) {
    const bool changed =
        selected_.has_value() != locale.has_value() || (locale && selected_->code != locale->code);
    // Stored before the event fires, so listeners that read the selection see the new locale.
    selected_ = std::move(locale);
    if (changed) onSelectedLocaleChanged.Invoke();
}

void Localization::ChooseStartupLocale(SystemLanguage systemLanguage) {
    if (auto system = Locale::FromSystemLanguage(systemLanguage))
        if (auto available = GetLocale(system->code)) {
            SetSelectedLocale(available);
            return;
        }
    // Reached when the system language is unknown or no table has it; the fallback is selected
    // even if no table lists it.
    SetSelectedLocale(GetLocale(fallback_.code).value_or(fallback_));
}

std::string Localization::GetString(std::string_view table, std::string_view key) const {
    return GetString(table, key, selected_);
}

std::string Localization::GetString(std::string_view tableName, std::string_view key,
                                    const std::optional<Locale>& locale) const {
    const Locale& wanted = locale ? *locale : fallback_;
    const StringTable* table = GetTable(tableName);
    // An empty text counts as missing: with "pt-BR" wanted and fallback "en", an empty "pt-BR"
    // cell leads on to "pt", then "en".
    if (table) {
        // The locale, its language without the region ("pt-BR" -> "pt"), then the fallback.
        for (std::string_view code :
             {std::string_view(wanted.code), std::string_view(wanted.code).substr(0, 2),
              std::string_view(fallback_.code)})
            if (const std::string* s = table->Find(key, code); s && !s->empty()) return *s;
    }
    // The id leaves out the locale, so a key reported under one locale stays silent under the
    // others.
    std::string id = std::string(tableName) + "/" + std::string(key);
    if (!reportedMissing_.count(id)) {
        engine::LogWarning(table ? "Localization: no text for key \"" + std::string(key) +
                                       "\" in table \"" + std::string(tableName) + "\" (locale " +
                                       wanted.code + ", fallback " + fallback_.code + ")"
                                 : "Localization: no string table \"" + std::string(tableName) +
                                       "\" (key \"" + std::string(key) + "\")");
        reportedMissing_.insert(std::move(id));
    }
    return MissingText(key);
}

}  // namespace l10n
