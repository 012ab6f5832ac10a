#include "desktop/pack_manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "desktop/zip_reader.h"

namespace desktop {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ImportError(where + " " + what + ". The pack is malformed; ask its author for a fixed "
                      "version.");
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A value from the archive as a message shows it: a scalar as written, cut short; a container by
// its kind, since printing one walks it recursively and a deeply nested one would exhaust the stack.
std::string Shown(const json& value) {
    if (value.is_structured()) return value.is_array() ? "(a list)" : "(an object)";
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > 40) {
        std::size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        text = text.substr(0, cut) + "...";
    }
    return text;
}

bool ParseNumber(std::string_view text, unsigned long long& out) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseVersionString(const std::string& text, PackVersion& v) {
    std::string_view core = text;
    if (const auto plus = core.find('+'); plus != std::string_view::npos) core = core.substr(0, plus);
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        v.prerelease = std::string(core.substr(dash + 1));
        if (v.prerelease.empty()) return false;
        core = core.substr(0, dash);
    }
    for (int i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return false;
        if (!ParseNumber(core.substr(0, dot), v.numbers[static_cast<std::size_t>(i)])) return false;
        core = i < 2 ? core.substr(dot + 1) : std::string_view{};
    }
    v.text = text;
    return true;
}

PackVersion ParseVersion(const json& value, const std::string& where) {
    PackVersion v;
    if (value.is_array()) {
        if (value.size() != 3) Fail(where, "has a header version that is not three numbers");
        for (std::size_t i = 0; i < 3; ++i) {
            if (!value[i].is_number_unsigned()) {
                Fail(where, "has a header version that is not three whole numbers");
            }
            v.numbers[i] = value[i].get<unsigned long long>();
        }
        v.text = std::to_string(v.numbers[0]) + "." + std::to_string(v.numbers[1]) + "." +
                 std::to_string(v.numbers[2]);
        return v;
    }
    if (value.is_string() && ParseVersionString(value.get<std::string>(), v)) return v;
    Fail(where, "has a header version that is neither [major, minor, patch] nor a version "
                "string such as \"1.2.3\"");
}

PackKind KindOf(const json& modules, const std::string& where) {
    if (!modules.is_array() || modules.empty()) Fail(where, "lists no modules");
    bool behavior = false, skin = false, world = false;
    for (const auto& m : modules) {
        if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) {
            Fail(where, "has a module without a type");
        }
        const std::string type = Lower(m["type"].get<std::string>());
        if (type == "data" || type == "script" || type == "javascript" || type == "client_data") {
            behavior = true;
        } else if (type == "skin_pack") {
            skin = true;
        } else if (type == "world_template") {
            world = true;
        }
        // "resources" and types this installer does not know load as resource packs, as in the game.
    }
    if (world) return PackKind::WorldTemplate;
    if (skin) return PackKind::Skin;
    if (behavior) return PackKind::Behavior;
    return PackKind::Resource;
}

}  // namespace

const char* PackFolder(PackKind kind) {
    switch (kind) {
        case PackKind::Resource: return "resource_packs";
        case PackKind::Behavior: return "behavior_packs";
        case PackKind::Skin: return "skin_packs";
        case PackKind::WorldTemplate: return "world_templates";
        case PackKind::World: return "minecraftWorlds";
    }
    return "resource_packs";
}

const char* PackLabel(PackKind kind) {
    switch (kind) {
        case PackKind::Resource: return "resource pack";
        case PackKind::Behavior: return "behaviour pack";
        case PackKind::Skin: return "skin pack";
        case PackKind::WorldTemplate: return "world template";
        case PackKind::World: return "world";
    }
    return "pack";
}

int PackVersion::Compare(const PackVersion& other) const {
    for (std::size_t i = 0; i < 3; ++i) {
        if (numbers[i] != other.numbers[i]) return numbers[i] < other.numbers[i] ? -1 : 1;
    }
    if (prerelease == other.prerelease) return 0;
    if (prerelease.empty()) return 1;
    if (other.prerelease.empty()) return -1;
    return prerelease < other.prerelease ? -1 : 1;
}

bool IsPackUuid(std::string_view text) {
    static constexpr std::size_t kGroups[] = {8, 4, 4, 4, 12};
    std::size_t pos = 0;
    for (std::size_t g = 0; g < 5; ++g) {
        if (g > 0) {
            if (pos >= text.size() || text[pos] != '-') return false;
            ++pos;
        }
        for (std::size_t i = 0; i < kGroups[g]; ++i, ++pos) {
            if (pos >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos]))) return false;
        }
    }
    return pos == text.size();
}

PackManifest ParseManifest(std::string_view text, const std::string& where) {
    // The game's parser tolerates comments; so do we.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false, true);
    if (doc.is_discarded()) Fail(where, "is not valid JSON");
    if (!doc.is_object()) Fail(where, "is not a JSON object");
    PackManifest m;
    const auto fv = doc.find("format_version");
    if (fv == doc.end()) Fail(where, "has no format_version");
    if (fv->is_number_unsigned()) {
        m.formatVersion = static_cast<int>(std::min<unsigned long long>(fv->get<unsigned long long>(), 1000));
    } else if (fv->is_string()) {
        unsigned long long n = 0;
        if (ParseNumber(fv->get<std::string>(), n)) m.formatVersion = static_cast<int>(std::min(n, 1000ull));
    }
    if (m.formatVersion < 1 || m.formatVersion > 3) {
        Fail(where, "has format_version " + Shown(*fv) + "; only 1, 2 and 3 exist");
    }
    const auto header = doc.find("header");
    if (header == doc.end() || !header->is_object()) Fail(where, "has no header");
    const auto name = header->find("name");
    if (name == header->end() || !name->is_string() || name->get<std::string>().empty()) {
        Fail(where, "has no header name");
    }
    m.name = name->get<std::string>();
    const auto uuid = header->find("uuid");
    if (uuid == header->end() || !uuid->is_string() || !IsPackUuid(uuid->get<std::string>())) {
        Fail(where, "has no valid header uuid (expected the form 8-4-4-4-12 hexadecimal digits)");
    }
    m.uuid = Lower(uuid->get<std::string>());
    const auto version = header->find("version");
    if (version == header->end()) Fail(where, "has no header version");
    m.version = ParseVersion(*version, where);
    const auto modules = doc.find("modules");
    if (modules == doc.end()) Fail(where, "lists no modules");
    m.kind = KindOf(*modules, where);
    return m;
}

std::string ReadInstalledUuid(std::string_view text) {
    const json doc = json::parse(text.begin(), text.end(), nullptr, false, true);
    if (!doc.is_object()) return {};
    const auto header = doc.find("header");
    if (header == doc.end() || !header->is_object()) return {};
    const auto uuid = header->find("uuid");
    if (uuid == header->end() || !uuid->is_string() || !IsPackUuid(uuid->get<std::string>())) return {};
    return Lower(uuid->get<std::string>());
}

}  // namespace desktop
