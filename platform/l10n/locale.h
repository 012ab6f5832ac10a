// A locale: its code (two-letter ISO 639-1, optionally with a region: "pt", "pt-BR") and a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/l10n/system_language.h"

namespace l10n {

struct Locale {
    std::string code;
    std::string name;  // English name of the language ("Portuguese"), or the code when unknown

    // Normalises "pt_BR" to "pt-BR"; the name comes from the language part.
    static Locale FromCode(std::string_view code);
    // Russian -> ru, English -> en, Portuguese -> pt, ...; empty for Unknown.
    static std::optional<Locale> FromSystemLanguage(SystemLanguage language);
    // "pt_BR.UTF-8" -> pt (language only, as string tables are keyed); empty for "C", "POSIX".
    static std::optional<Locale> FromPosix(std::string_view posixLocale);

    // "pt", "en", "pt-BR", "pt_BR": two lower-case ASCII letters, optionally '-' or '_' and a
    // two-letter or three-digit region. Other column headers of a string table are not locales.
    static bool IsLocaleCode(std::string_view text);

    friend bool operator==(const Locale& a, const Locale& b) { return a.code == b.code; }
};

}  // namespace l10n
