/*
 * Checks locale codes and builds Locale values from codes, system languages and POSIX strings. The
 * two other factories end in FromCode, which normalises the separator and looks up the name, so
 * equal codes compare equal whatever their source.
 */
#include "platform/l10n/locale.h"

#include "platform/l10n/language_table.h"

namespace l10n {

namespace {

// Plain ASCII ranges, so the result does not depend on the C locale.
bool Lower(char c) { return c >= 'a' && c <= 'z'; }
bool Alpha(char c) { return Lower(c) || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Locale::IsLocaleCode(std::string_view s) {
    if (s.size() < 2 || !Lower(s[0]) || !Lower(s[1])) return false;
    if (s.size() == 2) return true;
    if (s[2] != '-' && s[2] != '_') return false;
    // At least three characters are left here, so substr(3) cannot throw; "en-" gives an empty
    // region and is refused below.
    const std::string_view region = s.substr(3);
    if (region.size() == 2) return Alpha(region[0]) && Alpha(region[1]);
    if (region.size() == 3) return Digit(region[0]) && Digit(region[1]) && Digit(region[2]);
    return false;
}

// Does not validate: callers with untested text use IsLocaleCode first. Letter case is kept as
// given.
Locale Locale::FromCode(std::string_view code) {
    Locale l;
    l.code = std::string(code);
    if (l.code.size() > 2 && l.code[2] == '_') l.code[2] = '-';
    l.name = l.code;
    const std::string_view language = std::string_view(l.code).substr(0, 2);
    for (const LanguageInfo& info : kLanguages)
        if (language == info.code) l.name = std::string(info.name);
    return l;
}

std::optional<Locale> Locale::FromSystemLanguage(SystemLanguage language) {
    for (const LanguageInfo& info : kLanguages)
        if (info.language == language) return FromCode(info.code);
    return std::nullopt;
}

std::optional<Locale> Locale::FromPosix(std::string_view posixLocale) {
    std::string language(posixLocale.substr(0, posixLocale.find_first_of("_.@-")));
    for (char& c : language) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // A two-letter code outside the language table passes, with the code as its name.
    if (language.size() != 2 || !IsLocaleCode(language)) return std::nullopt;  // "C", "POSIX", ""
    return FromCode(language);
}

}  // namespace l10n
