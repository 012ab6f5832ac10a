// The localisation settings: string tables, available locales, the selected locale.
//
// Lookups use the selected locale, then the fallback locale (en) when the entry is missing or
// empty there; with no selected locale (an empty selection is allowed: a stored code that matches
// nothing) they use the fallback locale. An entry found nowhere reads "[missing: <key>]" and is
// logged once per table and key.
//
// The app has one instance per engine (Instance), dropped with the engine. Typical start-up:
//   auto& l = l10n::Localization::Instance();
//   l.LoadTable("Translations", assets / "Translations.csv");   // throws CsvError on bad data
//   l.ChooseStartupLocale(l10n::DetectSystemLanguage());
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "platform/l10n/locale.h"
#include "platform/l10n/string_table.h"

namespace l10n {

class Localization {
public:
    explicit Localization(Locale fallback = Locale::FromCode("en"));

    // The current engine's instance, made on first use.
    static Localization& Instance();

    // Replaces a table of the same name. LoadTable throws CsvError and keeps the old table then.
    void AddTable(std::string name, StringTable table);
    void LoadTable(std::string name, const std::filesystem::path& csvFile);
    const StringTable* GetTable(std::string_view name) const;

    // The locale columns of the tables, in column order (tables in the order added), each once.
    const std::vector<Locale>& AvailableLocales() const { return available_; }
    std::optional<Locale> GetLocale(std::string_view code) const;  // empty when not available

    const std::optional<Locale>& SelectedLocale() const { return selected_; }
    // Any locale or none; raises onSelectedLocaleChanged when the code changes.
    void SetSelectedLocale(std::optional<Locale> locale);
    engine::Event<> onSelectedLocaleChanged;

    const Locale& FallbackLocale() const { return fallback_; }
    // The system's language when available, else the fallback locale.
    void ChooseStartupLocale(SystemLanguage systemLanguage);

    // In the selected locale.
    std::string GetString(std::string_view table, std::string_view key) const;
    std::string GetString(std::string_view table, std::string_view key,
                          const std::optional<Locale>& locale) const;
    static std::string MissingText(std::string_view key) {
        return "[missing: " + std::string(key) + "]";
    }

private:
    void RebuildAvailable();

    Locale fallback_;
    std::optional<Locale> selected_;
    std::map<std::string, StringTable, std::less<>> tables_;
    std::vector<std::string> tableOrder_;
    std::vector<Locale> available_;
    mutable std::set<std::string, std::less<>> reportedMissing_;
};

}  // namespace l10n
