// A pack: the catalogue, texts, images, sounds, ad settings and add-on files that one build of the
// app carries. Read from a folder holding pack.json and Translations.csv; see README "Pack format".
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/l10n/string_table.h"

namespace scene {

// One catalogue entry. Its index in Pack::mods is the mod id everywhere.
struct PackMod {
    std::string saveName;  // name the importer installs the add-on under
    std::string fileName;  // the add-on file in the pack's addons/ folder
    std::string titleKey;  // translation keys of the list entry and the description page
    std::string descriptionKey;
    std::string icon;  // images, relative to the pack folder
    std::string picture;
};

struct PackPrimaryAds {
    std::string appId;
    std::string banner;
    std::string interstitial;
    std::string rewarded;
    std::string native;
};

struct PackSecondaryAds {
    std::string gameId;
    std::string interstitial = "Interstitial_Android";
    std::string rewarded = "Rewarded_Android";
    std::string banner = "Banner_Android";
    bool testMode = true;
};

struct PackAds {
    PackPrimaryAds primary;
    PackSecondaryAds secondary;
    float popupDelay =
        3;  // seconds; the loading screen waits twice this for the first interstitial
};

struct PackUrls {
    std::string store;          // the developer's page in the store
    std::string primaryPolicy;  // privacy policies of the two ad networks
    std::string secondaryPolicy;
    std::string probe;  // connectivity probe
};

// The string table: rows of key -> text per locale code, in file order.
struct PackTranslations {
    std::vector<std::string> locales;                                 // column order of the file
    std::vector<std::string> keys;                                    // row order of the file
    std::map<std::string, std::map<std::string, std::string>> texts;  // key -> locale -> text
    bool Has(const std::string& key) const { return texts.count(key) != 0; }
    // The text in locale, else in fallback, else the key in brackets (visible, never empty).
    std::string Text(const std::string& key, const std::string& locale,
                     const std::string& fallback) const;
};

struct Pack {
    std::filesystem::path folder;        // the pack folder (packaged assets folder)
    std::filesystem::path addonsFolder;  // where the add-on files are: folder/addons, or built
    std::string applicationIdentifier;   // "com.maroway.demo"
    std::string title;
    std::string fallbackLocale = "en";
    std::string loadingTextKey = "loading";
    std::string clickSound;  // relative to the pack folder
    std::vector<PackMod> mods;
    PackAds ads;
    PackUrls urls;
    PackTranslations translations;
    // The string table as the app's loader read it when the pack was checked, so the scene need
    // not read and parse the file again; none for a pack made by hand, which loads the file.
    std::optional<l10n::StringTable> stringTable;
};

// One thing wrong with a pack: the file, the field (a JSON pointer such as "/mods/2/fileName", or a
// translation key) and what is wrong. line/column are 1-based, 0 when unknown.
struct PackProblem {
    std::string file;
    std::string field;
    std::string message;
    int line = 0;
    int column = 0;
    // "pack.json:12:5: /mods/2/fileName: ..." — the form printed at start-up.
    std::string ToString() const;
};

struct PackLoadOptions {
    // Where add-on archives are built when the pack has addons-src/ but no addons/. Empty: a
    // folder under the user's cache (XDG_CACHE_HOME or ~/.cache)/maroway/packs/.
    std::filesystem::path buildFolder;
};

// A pack, or every problem found in it (never both). All problems are collected before returning,
// so a pack maker fixes them in one pass.
struct PackResult {
    Pack pack;
    std::vector<PackProblem> problems;
    bool Ok() const { return problems.empty(); }
    std::string Report() const;  // one problem a line
};

PackResult LoadPack(const std::filesystem::path& folder, const PackLoadOptions& options = {});

// Reads pack.json text alone (no files checked): for tests and the fuzzer.
PackResult ParsePackJson(std::string_view text, const std::string& fileName = "pack.json");

}  // namespace scene
