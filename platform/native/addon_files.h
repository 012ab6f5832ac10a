// The add-on files the app carries and hands to the native side, known by their ending in any
// case: the importer takes "Pack.MCPACK" as it takes "pack.mcpack", and so do the catalogue and
// the file associations.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace native {

inline constexpr std::array<std::string_view, 4> kAddonExtensions = {".mcpack", ".mcaddon",
                                                                     ".mcworld", ".mctemplate"};
// The endings as a message lists them.
inline constexpr std::string_view kAddonExtensionsText =
    ".mcpack, .mcaddon, .mcworld or .mctemplate";

// The ending of `name` as std::filesystem reads it (".mcpack"), in lower case; empty when none.
inline std::string LowerExtension(std::string_view name) {
    std::string ext = std::filesystem::path(name).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

inline bool IsAddonFileName(std::string_view name) {
    const std::string ext = LowerExtension(name);
    return std::find(kAddonExtensions.begin(), kAddonExtensions.end(), ext) !=
           kAddonExtensions.end();
}

}  // namespace native
