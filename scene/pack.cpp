/*
 * Reads a pack folder into a Pack and gathers what is wrong with it as a list of problems instead
 * of stopping at the first. LoadPack parses pack.json through ParsePackJson, checks the files it
 * names, finds or builds the add-on archives, then reads the translations and checks that the
 * needed keys are there. The later checks work on what the earlier steps stored in the Pack, so
 * their order matters. They skip values whose form was already refused, which keeps one mistake
 * from being reported twice. ToString and Report turn the list into text.
 */
#include "scene/pack.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/l10n/string_table.h"
#include "platform/native/addon_files.h"
#include "scene/addon_builder.h"

namespace scene {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kPackFile = "pack.json";
constexpr const char* kTranslationsFile = "Translations.csv";

// Collects problems of one file while a section of it is read.
class Reader {
public:
    // Only a reference to the list is kept, so the caller's list must outlive the Reader.
    Reader(std::vector<PackProblem>& problems, std::string file)
        : problems_(problems), file_(std::move(file)) {}

    // Line and column stay 0, meaning unknown: the parsed tree carries no positions, so the
    // field's path, such as "/mods/0/icon", tells the place instead.
    void Problem(const std::string& field, const std::string& message) {
        problems_.push_back({file_, field, message, 0, 0});
    }

    // Returns a pointer into the parsed tree, valid as long as the root lives. A parent that is no
    // object gives null without a problem, because the callers check and report the parent
    // themselves. A member holding JSON null is found, and then fails the type check of the
    // calling method.
    const json* Member(const json& object, const std::string& pointer, const char* key,
                       bool required = true) {
        if (!object.is_object()) return nullptr;
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) Problem(pointer + "/" + key, "missing");
            return nullptr;
        }
        return &*it;
    }

    // A required text that is missing, of the wrong type or empty is reported here, so callers may
    // take an empty result as already reported and skip their own checks. An optional text that is
    // present but empty is returned as it is, without the fallback and without a problem.
    std::string String(const json& object, const std::string& pointer, const char* key,
                       bool required = true, std::string fallback = {}) {
        const json* v = Member(object, pointer, key, required);
        if (!v) return fallback;
        if (!v->is_string()) {
            Problem(pointer + "/" + key, std::string("must be a text, not ") + v->type_name());
            return fallback;
        }
        std::string s = v->get<std::string>();
        if (required && s.empty()) Problem(pointer + "/" + key, "is empty");
        return s;
    }

    // Absence is fine and gives the fallback silently; a wrong type gives the fallback too, but
    // with a problem.
    bool Bool(const json& object, const std::string& pointer, const char* key, bool fallback) {
        const json* v = Member(object, pointer, key, false);
        if (!v) return fallback;
        if (!v->is_boolean()) {
            Problem(pointer + "/" + key,
                    std::string("must be true or false, not ") + v->type_name());
            return fallback;
        }
        return v->get<bool>();
    }

    // Reports members not in `known`, so a misspelt optional key does not pass unnoticed.
    void OnlyKnown(const json& object, const std::string& pointer,
                   std::initializer_list<const char*> known) {
        if (!object.is_object()) return;
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) Problem(pointer + "/" + it.key(), "unknown field (a typo?)");
        }
    }

    // The member is required. Null means the problem is already in the list, so callers just
    // return or skip the section.
    const json* Object(const json& parent, const std::string& pointer, const char* key) {
        const json* v = Member(parent, pointer, key);
        if (v && !v->is_object()) {
            Problem(pointer + "/" + key, std::string("must be an object, not ") + v->type_name());
            return nullptr;
        }
        return v;
    }

private:
    std::vector<PackProblem>& problems_;
    std::string file_;
};

// Splits at the dots and checks part by part. "com.example.mods" has three good parts; "com" fails
// for having fewer than two, "com..mods" and "com." for an empty part, "com.3d" for a part that
// starts with a digit.
bool IsApplicationIdentifier(const std::string& s) {
    // Reverse domain name: it names the persistent data folder, so it must be one safe component.
    if (s.empty() || s.size() > 200) return false;
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = s.find('.', start);
        std::string part =
            s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The cast matters: the character functions are undefined for negative values, which a
        // plain char above 0x7f may have.
        if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0]))) return false;
        for (char c : part)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts >= 2;
}

// One file name: no folders, nothing that walks out of the folder it is looked up in.
bool IsPlainFileName(const std::string& s) {
    // The length is counted in bytes, and 255 is the usual limit for one name on Linux file
    // systems. An empty name fails too, which lets FindAddonFiles use this test alone.
    if (s.empty() || s == "." || s == ".." || s.size() > 255) return false;
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// A relative path inside the pack folder.
bool IsPackRelative(const std::string& s) {
    // The path is checked by its components, so "img/../../x" is refused but "a..b.png" passes. A
    // trailing slash yields an empty last component, so "img/" is refused as well.
    if (s.empty() || s.front() == '/' || s.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(s))
        if (part == ".." || part.empty()) return false;
    for (unsigned char c : s)
        if (c < 0x20) return false;
    return true;
}

// Returns the second half of a sentence, which the caller puts after the quoted address, or an
// empty text when nothing is wrong.
std::string UrlProblem(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return "is not an address (expected https://...)";
    // Schemes do not depend on case, so "HTTPS" is lowered before the comparison and accepted.
    std::string s = url.substr(0, scheme);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s != "http" && s != "https")
        return "uses '" + s + "'; only http and https addresses are opened";
    std::string rest = url.substr(scheme + 3);
    // The host ends at the first '/', '?' or '#'; with none of them find_first_of gives npos and
    // the whole rest is taken. Three slashes after the scheme's colon leave it empty.
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return "has no host";
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "contains a space or control character";
    return {};
}

void LineColumn(std::string_view text, std::size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// Where and why the parser stops in text it refuses, from what it reports through its event
// interface: the position, the token it was reading and the kind of error.
class JsonStop : public nlohmann::json_sax<json> {
public:
    std::size_t at = 0;  // characters read when it stopped
    std::string token;
    int id = 0;

    // The value events return true to let the parser go on; nothing is kept from them, as only the
    // place of the error is wanted.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse, so the fields keep the first error.
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) override {
        at = position;
        token = lastToken;
        id = e.id;
        return false;
    }
};

// Bytes of the UTF-8 character at text[at], 0 when none starts there.
std::size_t Utf8CharLength(std::string_view text, std::size_t at) {
    // The caller must make sure that at lies inside the text. Continuation bytes (0x80 to 0xBF)
    // cannot start a character, 0xC0 and 0xC1 would only encode ASCII the long way, and leads from
    // 0xF5 up lie beyond the Unicode range; they all give 0.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    if (n == 0 || at + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return n;
}

enum class JsonFault { EndsEarly, NumberTooLarge, ControlCharacter, NotUtf8, Unexpected };

// "not valid JSON: ..." at the place the parser stopped.
PackProblem JsonProblem(std::string_view text, const std::string& fileName) {
    // ParsePackJson's own parse only tells that the text is bad, so the text is parsed a second
    // time here to learn where and why. That costs time only for a broken file.
    JsonStop stop;
    json::sax_parse(text, &stop);
    constexpr int kOutOfRange = 406;  // a number beyond what a double holds (1e999)
    // The parser counts the character it stopped at as read. In {"a":1,} it stops after 8
    // characters, so the offset is 7, the closing brace, shown as column 8. At the end of the text
    // it counts one more, which puts the offset at text.size().
    std::size_t offset = stop.at > 0 ? stop.at - 1 : 0;  // the character it stopped at
    JsonFault fault = JsonFault::Unexpected;
    if (stop.id == kOutOfRange) {
        fault = JsonFault::NumberTooLarge;
        // Here the whole number has been read, so its length leads back to its first character: in
        // [1e999] the parser stands at 6, the token has 5 characters, and the offset is 1. The
        // tests below read text[offset], so the one for the end of the text has to come before
        // them.
        offset = stop.at >= stop.token.size() ? stop.at - stop.token.size() : 0;
    } else if (offset >= text.size()) {
        fault = JsonFault::EndsEarly;
    } else if (static_cast<unsigned char>(text[offset]) < 0x20) {
        fault = JsonFault::ControlCharacter;
    } else if (Utf8CharLength(text, offset) == 0) {
        fault = JsonFault::NotUtf8;
    }
    PackProblem p{fileName, "", "not valid JSON: ", 0, 0};
    LineColumn(text, offset, p.line, p.column);
    switch (fault) {
        case JsonFault::EndsEarly:
            p.message += "the text ends early (a '}', ']' or '\"' missing?)";
            break;
        case JsonFault::NumberTooLarge:
            p.message += "number overflow parsing '" + stop.token + "' (numbers must fit a double)";
            break;
        case JsonFault::ControlCharacter:
            p.message += "a control character; inside a text write it escaped, such as \\n or \\t";
            break;
        case JsonFault::NotUtf8: p.message += "not valid UTF-8 (save the file as UTF-8)"; break;
        case JsonFault::Unexpected:
            p.message += "unexpected '" +
                         std::string(text.substr(offset, Utf8CharLength(text, offset))) + "'";
            break;
    }
    return p;
}

// A mod with bad fields is still stored, so that the later file and key checks can report on its
// other fields in the same run. Only entries that are no objects are left out.
void ReadMods(Reader& r, const json& root, Pack& pack) {
    const json* mods = r.Member(root, "", "mods");
    if (!mods) return;
    if (!mods->is_array()) {
        r.Problem("/mods", std::string("must be a list, not ") + mods->type_name());
        return;
    }
    if (mods->empty()) r.Problem("/mods", "the catalogue is empty; list at least one mod");
    // Both names must be unique within the catalogue, and each set holds the names met so far.
    std::set<std::string> saveNames, fileNames;
    for (std::size_t i = 0; i < mods->size(); ++i) {
        const json& m = (*mods)[i];
        std::string p = "/mods/" + std::to_string(i);
        if (!m.is_object()) {
            r.Problem(p, std::string("must be an object, not ") + m.type_name());
            continue;
        }
        r.OnlyKnown(m, p,
                    {"saveName", "fileName", "titleKey", "descriptionKey", "icon", "picture"});
        PackMod mod;
        mod.saveName = r.String(m, p, "saveName");
        mod.fileName = r.String(m, p, "fileName");
        mod.titleKey = r.String(m, p, "titleKey");
        mod.descriptionKey = r.String(m, p, "descriptionKey");
        mod.icon = r.String(m, p, "icon");
        mod.picture = r.String(m, p, "picture");
        if (!mod.saveName.empty()) {
            if (!IsPlainFileName(mod.saveName) || mod.saveName.front() == '.')
                r.Problem(
                    p + "/saveName",
                    "'" + mod.saveName + "' must be one folder name (no '/', no leading '.')");
            // insert gives false when the name is already there, so the problem lands on the
            // second mod with that name, not on the first.
            if (!saveNames.insert(mod.saveName).second)
                r.Problem(p + "/saveName", "'" + mod.saveName + "' is used by an earlier mod too");
        }
        if (!mod.fileName.empty()) {
            if (!IsPlainFileName(mod.fileName)) {
                r.Problem(p + "/fileName",
                          "'" + mod.fileName + "' must be a file name in addons/, without folders");
            } else if (!native::IsAddonFileName(mod.fileName)) {
                r.Problem(p + "/fileName", "'" + mod.fileName + "' must end in " +
                                               std::string(native::kAddonExtensionsText));
            }
            if (!fileNames.insert(mod.fileName).second)
                r.Problem(p + "/fileName", "'" + mod.fileName + "' is used by an earlier mod too");
        }
        // Pointers keep the strings from being copied and let both fields share one check. Whether
        // the files exist is left to CheckCatalogueFiles, since ParsePackJson knows no folder.
        for (auto [field, value] :
             {std::pair{"icon", &mod.icon}, std::pair{"picture", &mod.picture}})
            if (!value->empty() && !IsPackRelative(*value))
                r.Problem(p + "/" + field,
                          "'" + *value + "' must be a path inside the pack folder");
        pack.mods.push_back(std::move(mod));
    }
}

// A missing or wrong section leaves the Pack's default values in place.
void ReadAds(Reader& r, const json& root, Pack& pack) {
    const json* ads = r.Object(root, "", "ads");
    if (!ads) return;
    r.OnlyKnown(*ads, "/ads", {"popupDelay", "primary", "secondary"});
    if (const json* d = r.Member(*ads, "/ads", "popupDelay")) {
        // The type test has to come first, because get<double> throws on a value that is no
        // number. Both ends count: 0 and 60 are accepted, while -1 and 60.5 are reported and the
        // default stays.
        if (!d->is_number() || !std::isfinite(d->get<double>()) || d->get<double>() < 0 ||
            d->get<double>() > 60)
            r.Problem("/ads/popupDelay", "must be a number of seconds from 0 to 60");
        else
            pack.ads.popupDelay = d->get<float>();
    }
    if (const json* p = r.Object(*ads, "/ads", "primary")) {
        r.OnlyKnown(*p, "/ads/primary", {"appId", "banner", "interstitial", "rewarded", "native"});
        auto& a = pack.ads.primary;
        a.appId = r.String(*p, "/ads/primary", "appId");
        a.banner = r.String(*p, "/ads/primary", "banner");
        a.interstitial = r.String(*p, "/ads/primary", "interstitial");
        a.rewarded = r.String(*p, "/ads/primary", "rewarded");
        a.native = r.String(*p, "/ads/primary", "native");
    }
    if (const json* s = r.Object(*ads, "/ads", "secondary")) {
        r.OnlyKnown(*s, "/ads/secondary",
                    {"gameId", "testMode", "interstitial", "rewarded", "banner"});
        auto& a = pack.ads.secondary;
        a.gameId = r.String(*s, "/ads/secondary", "gameId");
        a.testMode = r.Bool(*s, "/ads/secondary", "testMode", a.testMode);
        // The current value is passed as its own fallback, so a field left out of the file keeps
        // the default. Only gameId is required in this section.
        a.interstitial = r.String(*s, "/ads/secondary", "interstitial", false, a.interstitial);
        a.rewarded = r.String(*s, "/ads/secondary", "rewarded", false, a.rewarded);
        a.banner = r.String(*s, "/ads/secondary", "banner", false, a.banner);
    }
}

void ReadUrls(Reader& r, const json& root, Pack& pack) {
    const json* urls = r.Object(root, "", "urls");
    if (!urls) return;
    r.OnlyKnown(*urls, "/urls", {"store", "primaryPolicy", "secondaryPolicy", "probe"});
    // The text is stored even when it is refused, so callers must look at the problem list before
    // using an address. An empty one was reported by String already.
    auto url = [&](const char* key, std::string& out) {
        out = r.String(*urls, "/urls", key);
        if (out.empty()) return;
        std::string problem = UrlProblem(out);
        if (!problem.empty()) r.Problem(std::string("/urls/") + key, "'" + out + "' " + problem);
    };
    url("store", pack.urls.store);
    url("primaryPolicy", pack.urls.primaryPolicy);
    url("secondaryPolicy", pack.urls.secondaryPolicy);
    url("probe", pack.urls.probe);
}

// Reads the string table as the app's loader does; a pack must also have a text in every locale
// column of every row. The loader's table is kept when nothing is wrong.
void ReadTranslations(std::string_view text, const std::string& file, Pack& pack,
                      std::vector<PackProblem>& problems) {
    l10n::CsvTable table = l10n::ReadCsvTable(text, file);
    // Counted before the loader's own problems are added, so these as well as empty cells keep the
    // string table from being set.
    const std::size_t before = problems.size();
    for (const auto& e : table.problems) problems.push_back({file, "", e.Message(), e.Line(), 0});
    PackTranslations& out = pack.translations;
    // Copied, not moved: the table is still needed whole for FromTable below. Column l of a row
    // belongs to locales[l].
    out.locales = table.localeCodes;
    for (const auto& row : table.rows) {
        out.keys.push_back(row.key);
        auto& texts = out.texts[row.key];
        for (std::size_t l = 0; l < row.texts.size(); ++l) {
            // An empty cell is reported and not stored, which lets PackTranslations::Text fall
            // back to the other locale instead of returning an empty text.
            if (row.texts[l].empty())
                problems.push_back(
                    {file, row.key, "has no text in " + out.locales[l], row.line, 0});
            else
                texts[out.locales[l]] = row.texts[l];
        }
    }
    if (problems.size() == before)
        pack.stringTable = l10n::StringTable::FromTable(std::move(table));
}

// Fills out only on success. An empty file counts as read: copying no characters sets the fail
// state on ss, not the bad state on in, so the JSON step then reports that the text ends early.
bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    out = ss.str();
    return true;
}

fs::path DefaultBuildFolder(const fs::path& packFolder) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    // The XDG rules ask for an absolute path and tell programs to ignore a relative one, so that
    // case goes on to HOME, and without HOME to the system's temporary folder.
    if (cache && *cache && fs::path(cache).is_absolute())
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".cache";
    else
        base = fs::temp_directory_path();
    // One folder per pack path, so two packs never share archives.
    std::uint64_t h = 1469598103934665603ull;
    // The canonical path is hashed, so the same pack reached through a relative path or a symbolic
    // link gets the same folder. Each byte is XORed in and multiplied, wrapping at 64 bits. The
    // result must not change between runs, or each run would build into a new folder.
    for (char c : fs::weakly_canonical(packFolder).string())
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char name[32];
    // Always 16 digits, padded with zeros, which fits the buffer with its end mark.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return base / "maroway" / "packs" / name;
}

// The pictures and sound the catalogue names must be files in the pack folder.
void CheckCatalogueFiles(const Pack& pack, const std::string& packName,
                         std::vector<PackProblem>& problems) {
    std::error_code ec;
    for (std::size_t i = 0; i < pack.mods.size(); ++i) {
        const auto& m = pack.mods[i];
        std::string p = "/mods/" + std::to_string(i);
        // The IsPackRelative test keeps a path that ReadMods refused from being reported again and
        // from being looked up outside the pack folder. With ec given, a lookup that fails counts
        // as a missing file instead of throwing.
        for (auto [field, value] : {std::pair{"icon", &m.icon}, std::pair{"picture", &m.picture}})
            if (!value->empty() && IsPackRelative(*value) &&
                !fs::is_regular_file(pack.folder / *value, ec))
                problems.push_back({packName, p + "/" + field,
                                    "'" + *value + "' does not exist in the pack folder"});
    }
    if (!pack.clickSound.empty() && IsPackRelative(pack.clickSound) &&
        !fs::is_regular_file(pack.folder / pack.clickSound, ec))
        problems.push_back({packName, "/clickSound",
                            "'" + pack.clickSound + "' does not exist in the pack folder"});
}

// The add-on files: addons/, or built from addons-src/; each mod's file must be there.
void FindAddonFiles(Pack& pack, const PackLoadOptions& options, const std::string& packName,
                    std::vector<PackProblem>& problems) {
    const fs::path& folder = pack.folder;
    std::error_code ec;
    if (fs::is_directory(folder / "addons", ec)) {
        // Ready archives win: when addons/ exists, addons-src/ is not looked at, even if both are
        // there.
        pack.addonsFolder = folder / "addons";
    } else if (fs::is_directory(folder / "addons-src", ec)) {
        fs::path out =
            options.buildFolder.empty() ? DefaultBuildFolder(folder) : options.buildFolder;
        // Applies to a folder given in the options too, so the archives land in its addons
        // subfolder. They are built anew at each load.
        out /= "addons";
        for (auto& p : BuildAddons(folder / "addons-src", out)) problems.push_back(std::move(p));
        pack.addonsFolder = out;
    } else {
        problems.push_back(
            {(folder / "addons").string(), "",
             "no add-on folder: put the add-on files in addons/ (or their sources in addons-src/)"});
    }
    // With no folder at all the one problem above is enough; going on would add another for each
    // mod.
    if (pack.addonsFolder.empty()) return;
    for (std::size_t i = 0; i < pack.mods.size(); ++i) {
        const auto& f = pack.mods[i].fileName;
        // This also catches a mod whose source folder is missing from addons-src/, since no
        // archive of that name was built.
        if (IsPlainFileName(f) && !fs::is_regular_file(pack.addonsFolder / f, ec))
            problems.push_back({packName, "/mods/" + std::to_string(i) + "/fileName",
                                "'" + f + "' is not in " + pack.addonsFolder.string()});
    }
}

// The string table must have the fallback locale and every key the pack itself needs.
void CheckNeededKeys(const Pack& pack, const std::string& csvName,
                     std::vector<PackProblem>& problems) {
    const auto& tr = pack.translations;
    // No locales means the table gave no usable columns; without this return each needed key would
    // be reported as missing as well.
    if (tr.locales.empty()) return;
    bool hasFallback = false;
    for (auto& l : tr.locales) hasFallback = hasFallback || l == pack.fallbackLocale;
    if (!hasFallback)
        problems.push_back({csvName, pack.fallbackLocale,
                            "no column for the fallback locale (pack.json /fallbackLocale)"});
    auto need = [&](const std::string& key, const std::string& why) {
        // An empty key is skipped, as it leads to no row that could be checked.
        if (!key.empty() && !tr.Has(key))
            problems.push_back({csvName, key, "missing key (needed by " + why + ")"});
    };
    need("msg_not_installed", "the 'game not installed' message");
    need(pack.loadingTextKey, "the loading screen, pack.json /loadingTextKey");
    for (std::size_t i = 0; i < pack.mods.size(); ++i) {
        std::string p = "pack.json /mods/" + std::to_string(i);
        need(pack.mods[i].titleKey, p + "/titleKey");
        need(pack.mods[i].descriptionKey, p + "/descriptionKey");
        // These keys count from 1 while the list counts from 0: the mod at index 0 needs
        // "versions_1", the one at index 1 "versions_2".
        need("versions_" + std::to_string(i + 1), "the install page of mod " + std::to_string(i));
    }
}

}  // namespace

// Tries the wanted locale, then the fallback, and last gives a visible marker, so a missing text
// shows up on screen with its key instead of as a blank.
std::string PackTranslations::Text(const std::string& key, const std::string& locale,
                                   const std::string& fallback) const {
    auto row = texts.find(key);
    if (row != texts.end()) {
        if (auto t = row->second.find(locale); t != row->second.end()) return t->second;
        if (auto t = row->second.find(fallback); t != row->second.end()) return t->second;
    }
    return "[missing: " + key + "]";
}

std::string PackProblem::ToString() const {
    std::string s = file;
    if (line > 0) {
        s += ":" + std::to_string(line);
        if (column > 0) s += ":" + std::to_string(column);
    }
    s += ": ";
    if (!field.empty()) s += field + ": ";
    return s + message;
}

// One problem a line, so the result is empty when there are none.
std::string PackResult::Report() const {
    std::string s;
    for (auto& p : problems) s += p.ToString() + "\n";
    return s;
}

// Needs no file system: fileName is used only in the problem texts. The Pack comes back even when
// there are problems, filled as far as it could be read, so callers must check the list first.
PackResult ParsePackJson(std::string_view text, const std::string& fileName) {
    PackResult result;
    // The last argument turns exceptions off, so bad text gives a discarded value instead of a
    // throw.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        result.problems.push_back(JsonProblem(text, fileName));
        return result;
    }
    Reader r(result.problems, fileName);
    if (!root.is_object()) {
        r.Problem("", "the file must hold one JSON object");
        return result;
    }
    Pack& pack = result.pack;
    r.OnlyKnown(root, "",
                {"applicationIdentifier", "title", "fallbackLocale", "loadingTextKey", "clickSound",
                 "mods", "ads", "urls"});
    pack.applicationIdentifier = r.String(root, "", "applicationIdentifier");
    if (!pack.applicationIdentifier.empty() && !IsApplicationIdentifier(pack.applicationIdentifier))
        r.Problem("/applicationIdentifier",
                  "'" + pack.applicationIdentifier +
                      "' must be a reverse domain name such as com.example.mods");
    pack.title = r.String(root, "", "title");
    // Optional, with the Pack's own default as the fallback; the same goes for loadingTextKey. The
    // other top-level members are required.
    pack.fallbackLocale = r.String(root, "", "fallbackLocale", false, pack.fallbackLocale);
    pack.loadingTextKey = r.String(root, "", "loadingTextKey", false, pack.loadingTextKey);
    pack.clickSound = r.String(root, "", "clickSound");
    if (!pack.clickSound.empty() && !IsPackRelative(pack.clickSound))
        r.Problem("/clickSound", "'" + pack.clickSound + "' must be a path inside the pack folder");
    ReadMods(r, root, pack);
    ReadAds(r, root, pack);
    ReadUrls(r, root, pack);
    return result;
}

// Goes on after a failed step where it can, so that one run shows as many problems as possible.
// Only a missing folder, or a translations file that cannot be read, ends it early.
PackResult LoadPack(const fs::path& folder, const PackLoadOptions& options) {
    PackResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        result.problems.push_back(
            {folder.string(), "", "no such pack folder (it holds pack.json and Translations.csv)"});
        return result;
    }
    const fs::path packFile = folder / kPackFile;
    std::string text;
    if (!ReadFile(packFile, text)) {
        result.problems.push_back(
            {packFile.string(), "", "cannot be read (missing or no permission)"});
    } else {
        // Replaces the whole result, problems included, so it has to come before anything else is
        // added to the result or the Pack's folder is set.
        result = ParsePackJson(text, packFile.string());
    }
    Pack& pack = result.pack;
    // The checks below build their paths from this folder, so it must be set before them. If
    // pack.json could not be read the catalogue is empty, and they only look at the add-on folder
    // and the translations.
    pack.folder = folder;
    const std::string packName = packFile.string();
    CheckCatalogueFiles(pack, packName, result.problems);
    FindAddonFiles(pack, options, packName, result.problems);

    const fs::path csvFile = folder / kTranslationsFile;
    std::string csv;
    if (!ReadFile(csvFile, csv)) {
        result.problems.push_back(
            {csvFile.string(), "", "cannot be read (missing or no permission)"});
        return result;
    }
    ReadTranslations(csv, csvFile.string(), pack, result.problems);
    // Runs after ReadTranslations, because it looks the keys up in the table that fills.
    CheckNeededKeys(pack, csvFile.string(), result.problems);
    return result;
}

}  // namespace scene
