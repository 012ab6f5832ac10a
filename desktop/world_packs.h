// Which worlds use which packs, and switching a pack on or off in one world or for every world.
// The game reads a world's packs from minecraftWorlds/<folder>/world_behavior_packs.json and
// world_resource_packs.json, and the resource packs of every world from
// minecraftpe/global_resource_packs.json: each a JSON array of {"pack_id", "version": [x, y, z]}
// entries in priority order, the first on top.
//
// A write changes only the entries of the pack it switches: unknown keys, subpacks and entries of
// packs that are not installed stay as they are. A list that does not parse is never written; the
// switch is refused with the reason. Each file is replaced whole under the games folder's import
// lock (a temporary file, fsync, rename, the folder synced), so a crash leaves the old list or the
// new one; the text it replaced is kept beside it once, as NAME.bak.
//
// A world open in the game is not written: the game's world database holds its db/LOCK file
// locked while the world is open. The key-value store takes a POSIX record lock (fcntl) on it;
// a BSD lock (flock) is checked as well, since the two are separate on Linux and either may be
// the one a build takes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/import_lock.h"
#include "desktop/installed_content.h"

namespace desktop {

inline constexpr const char* kWorldBehaviorPacks = "world_behavior_packs.json";
inline constexpr const char* kWorldResourcePacks = "world_resource_packs.json";
// Under the games folder.
inline constexpr const char* kGlobalResourcePacks = "minecraftpe/global_resource_packs.json";

struct WorldPacks {
    std::string folder;          // its name under minecraftWorlds
    std::filesystem::path path;  // games / minecraftWorlds / folder
    std::string name;            // as the game shows it; the folder name when none is known
    std::filesystem::path icon;  // world_icon.jpeg, empty without one
    std::vector<std::string> behaviorPacks;  // pack ids, lower case, first on top
    std::vector<std::string> resourcePacks;
    std::string problem;  // a list that cannot be read: "world_resource_packs.json: why"
};

struct PackUse {
    std::vector<WorldPacks> worlds;  // in folder order
    std::vector<std::string> globalResourcePacks;
    std::string globalProblem;

    // The worlds that have the pack on (uuids compare case-insensitively).
    std::vector<const WorldPacks*> WorldsWith(std::string_view uuid) const;
    bool Global(std::string_view uuid) const;
};

// Reads every world's lists and the global one. The worlds' names and icons come from the world
// entries of `installed`; a world folder with lists but no entry there is not listed.
PackUse ReadPackUse(const std::filesystem::path& games,
                    const std::vector<InstalledEntry>& installed);

// What a pack's manifest asks of others: the uuids of its "dependencies" (lower case, in order;
// "module_name" entries are script modules that need nothing installed), and whether one of
// those modules is of a beta version, which only a world with experiments switched on runs.
struct PackNeeds {
    std::vector<std::string> packs;
    bool betaScripts = false;
};
PackNeeds ParsePackNeeds(std::string_view manifestJson);
// Of the manifest.json in an installed pack's folder; nothing when it cannot be read.
PackNeeds ReadPackNeeds(const std::filesystem::path& packFolder);

struct SwitchRequest {
    bool on = true;
    bool global = false;  // for every world: resource packs only
    std::string world;    // its folder under minecraftWorlds, when not global
};

struct SwitchResult {
    std::string error;                     // empty on success; nothing was written then
    std::vector<InstalledEntry> switched;  // the packs switched, the named one first
    std::vector<std::string> missing;      // dependencies that are not installed (uuids)
    LeftoverReport leftovers;              // what settling the games folder first did
    // Each list written and the text it had (nothing when it did not exist), so that a step
    // that fails after it can put the lists back.
    std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> previous;

    bool Ok() const { return error.empty(); }
};

struct SwitchOptions {
    // How the import lock is taken (tests put a failure in its place).
    ImportLock::LockCall lockCall;
    // Tests only: called halfway through writing a list's temporary file, and again after its
    // rename, with the list's path and "half" or "renamed".
    std::function<void(const std::filesystem::path&, std::string_view)> onWrite;
};

// Switches `pack` (a resource or behaviour pack as a listing found it) on or off. Under the
// import lock the games folder is settled first and what is installed read again, so the pack
// and its dependencies are switched at the versions in their folders now; a pack its folder no
// longer holds is refused (switched off by its uuid alone). On switches on, too, the installed
// packs it depends on, in turn, in the lists of their kinds; the ones not installed are named in
// `missing`. Off takes out the pack alone and leaves its dependencies on. A pack already as asked
// writes nothing.
SwitchResult SwitchPack(const std::filesystem::path& games, const InstalledEntry& pack,
                        const SwitchRequest& request, const SwitchOptions& options = {});

// Takes the pack `uuid` out of every list that has it on, under the import lock the caller holds
// (as a removal does). Refused, with nothing written, when a world that has it on is open in the
// game. A list that does not parse is left alone: the game cannot read it either.
SwitchResult SwitchOffEverywhere(const std::filesystem::path& games, std::string_view uuid,
                                 const ImportLock& held, const SwitchOptions& options = {});

// Puts back the lists a switch wrote (its `previous`), under the lock the caller holds.
void RestoreLists(const SwitchResult& result, const ImportLock& held);

// Whether another process holds the world's db/LOCK locked: the world is open in the game.
bool WorldOpenInGame(const std::filesystem::path& world);
// "the world "NAME" is open in the game: close the world in the game first, ..."
std::string OpenWorldError(const std::filesystem::path& world);

}  // namespace desktop
