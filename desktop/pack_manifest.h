// What an add-on pack says about itself in its manifest.json, and where such a pack lives in the
// game's folder.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

enum class PackKind { Resource, Behavior, Skin, WorldTemplate, World };

// The folder under com.mojang for a kind ("resource_packs", ..., "minecraftWorlds").
const char* PackFolder(PackKind kind);
// "resource pack", "behaviour pack", ...
const char* PackLabel(PackKind kind);

struct PackVersion {
    std::array<unsigned long long, 3> numbers{};
    std::string prerelease;  // "beta.1" of "1.0.0-beta.1"; sorts before the plain release
    std::string text;        // as shown to the user: "1.2.3"

    // <0, 0, >0; build metadata ("+...") is ignored as semantic versioning says.
    int Compare(const PackVersion& other) const;
};

struct PackManifest {
    int formatVersion = 0;
    std::string name;
    std::string uuid;  // lower case
    PackVersion version;
    PackKind kind = PackKind::Resource;
};

// Parses a manifest; throws ImportError with "<where>: what is wrong" on anything the game would
// refuse. `where` names the file for the user ("MyPack.mcpack: manifest.json"). Read as the game
// reads it: comments, a byte order mark and raw line breaks or tabs inside strings are accepted;
// text that is not JSON even so is refused with the line and column of the fault.
PackManifest ParseManifest(std::string_view json, const std::string& where);

// The value of `key` in a language file (texts/en_US.lang: "key=value" lines, "##" comments), or
// nothing when the file does not have it.
std::optional<std::string> LangValue(std::string_view langText, std::string_view key);

// A world's name from its level.dat (an 8-byte header, then little-endian NBT whose root compound
// holds the string LevelName), or empty when the file has none or is not what it should be.
std::string LevelNameFromLevelDat(std::string_view levelDat);

// The installed pack's uuid from its manifest, or empty when it has none readable.
std::string ReadInstalledUuid(std::string_view json);

// `json` with the raw control characters (line breaks, tabs) the game takes inside strings
// escaped, so that a strict parser reads a manifest as the game does.
std::string EscapeRawControlsInStrings(std::string_view json);

bool IsPackUuid(std::string_view text);

}  // namespace desktop
