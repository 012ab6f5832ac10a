// The device's interface language.
#pragma once

#include <string_view>

namespace l10n {

enum class SystemLanguage {
    Unknown,
    Arabic,
    Chinese,
    Czech,
    Dutch,
    English,
    French,
    German,
    Italian,
    Japanese,
    Korean,
    Polish,
    Portuguese,
    Russian,
    Spanish,
    Turkish,
    Ukrainian,
};

// From a POSIX locale string: "pt_BR.UTF-8", "ru_RU", "en", "C" (Unknown).
SystemLanguage SystemLanguageFromPosix(std::string_view posixLocale);
// From the environment, as gettext reads it: LANGUAGE (first entry), LC_ALL, LC_MESSAGES, LANG.
SystemLanguage DetectSystemLanguage();

}  // namespace l10n
