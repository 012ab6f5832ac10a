// Internal: the languages the package knows by code and name.
#pragma once

#include <string_view>

#include "platform/l10n/system_language.h"

namespace l10n {

// Ties a SystemLanguage value to its two-letter code and English name, for lookups that scan the
// table in either direction. Codes are lower case because the lookups compare them exactly, after
// lowering POSIX input themselves.
struct LanguageInfo {
    SystemLanguage language;
    std::string_view code;
    std::string_view name;
};

// Unknown has no row, so Locale::FromSystemLanguage returns nothing for it. A language without a
// row can still be a locale: FromCode then uses the code as its name.
inline constexpr LanguageInfo kLanguages[] = {
    {SystemLanguage::Arabic, "ar", "Arabic"},     {SystemLanguage::Chinese, "zh", "Chinese"},
    {SystemLanguage::Czech, "cs", "Czech"},       {SystemLanguage::Dutch, "nl", "Dutch"},
    {SystemLanguage::English, "en", "English"},   {SystemLanguage::French, "fr", "French"},
    {SystemLanguage::German, "de", "German"},     {SystemLanguage::Italian, "it", "Italian"},
    {SystemLanguage::Japanese, "ja", "Japanese"}, {SystemLanguage::Korean, "ko", "Korean"},
    {SystemLanguage::Polish, "pl", "Polish"},     {SystemLanguage::Portuguese, "pt", "Portuguese"},
    {SystemLanguage::Russian, "ru", "Russian"},   {SystemLanguage::Spanish, "es", "Spanish"},
    {SystemLanguage::Turkish, "tr", "Turkish"},   {SystemLanguage::Ukrainian, "uk", "Ukrainian"},
};

}  // namespace l10n
