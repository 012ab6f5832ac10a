/*
 * Finds the interface language by reading locale variables from the environment and matching their
 * language part against the table. No match gives Unknown.
 */
#include "platform/l10n/system_language.h"

#include <cstdlib>
#include <string>

#include "platform/l10n/language_table.h"

namespace l10n {

SystemLanguage SystemLanguageFromPosix(std::string_view posixLocale) {
    // "pt_BR.UTF-8" is cut to "pt"; with no separator, end is npos and the whole string is kept.
    const std::size_t end = posixLocale.find_first_of("_.@-");
    std::string code(posixLocale.substr(0, end));
    for (char& c : code) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const LanguageInfo& info : kLanguages)
        if (code == info.code) return info.language;
    return SystemLanguage::Unknown;
}

SystemLanguage DetectSystemLanguage() {
    // The order gettext reads them in; the first one set decides.
    if (const char* v = std::getenv("LANGUAGE"); v && *v) {
        const std::string_view list(v);
        // For "de:fr" only "de" is used, even if the table does not know it. An empty first entry,
        // as in ":fr", falls through to the variables below.
        const std::string_view first = list.substr(0, list.find(':'));
        if (!first.empty()) return SystemLanguageFromPosix(first);
    }
    // A variable that is set but empty counts as not set.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return SystemLanguageFromPosix(v);
    return SystemLanguage::Unknown;
}

}  // namespace l10n
