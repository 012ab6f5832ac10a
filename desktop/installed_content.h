// What is installed in a games folder (com.mojang): resource, behaviour and skin packs, world
// templates and worlds, each with the name the game shows, its version, uuid, folder and size on
// disk. Read for the "My add-ons" page, `maroway list` and `maroway remove`.
//
// The walk costs about what `du -s` of the same folders costs: one fstatat per file, relative to
// an open descriptor of its folder, sizes counted in allocated blocks with hard links once. Entries
// are delivered one by one as each pack's walk ends, so a page can show the first ones early.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/pack_manifest.h"
#include "desktop/trash.h"

namespace desktop {

struct InstalledEntry {
    PackKind kind = PackKind::Resource;
    std::string folder;            // its name under the kind's folder
    std::filesystem::path path;    // games / kind folder / folder
    std::string name;              // as the game shows it; the folder name when none is known
    std::string uuid;              // lower case; empty for worlds and broken packs
    PackVersion version;           // text empty when unknown
    std::uint64_t sizeOnDisk = 0;  // bytes of allocated blocks, as du counts them
    std::filesystem::path icon;    // pack_icon.png / world_icon.jpeg, empty without one
    std::string problem;  // why the pack is broken ("no manifest.json", ...), empty when fine

    bool Broken() const { return !problem.empty(); }
};

struct ListOptions {
    // Language files tried in order for a name that is a text key ("pack.name"); en_US is tried
    // last in any case.
    std::vector<std::string> languages;
    // Set from another thread to stop the walk; entries already delivered stay delivered.
    const std::atomic<bool>* cancel = nullptr;
    // Off: manifests and names only, no walk of the packs' files (sizes and icons stay empty).
    bool sizes = true;
};

// Walks the kind folders of `games` in kind order, packs in folder-name order, and calls `onEntry`
// for each pack as soon as it is read. A games folder without some kind folder, or a pack that
// cannot be read, is no error: a pack that cannot be read is delivered with its problem set.
void ListInstalled(const std::filesystem::path& games, const ListOptions& options,
                   const std::function<void(InstalledEntry)>& onEntry);
std::vector<InstalledEntry> ListInstalled(const std::filesystem::path& games,
                                          const ListOptions& options = {});

// How a catalogue pack stands against what is installed.
enum class InstallState { NotInstalled, Installed, Update };
// "Update" when an installed pack with this uuid is older than `packaged`; "Installed" when one
// is as new or newer. Uuids compare case-insensitively.
InstallState StateOf(const std::vector<InstalledEntry>& installed, std::string_view uuid,
                     const PackVersion& packaged);

// The uuid and version of every pack an add-on archive carries (its manifest.json files, at any
// depth; worlds have none). Empty when the archive cannot be read.
std::vector<std::pair<std::string, PackVersion>> ArchivePacks(const std::filesystem::path& archive);

// How an add-on archive stands against what is installed: Update when any of its packs is
// installed in an older version, Installed when all of them are installed as new or newer.
InstallState ArchiveState(const std::vector<InstalledEntry>& installed,
                          const std::filesystem::path& archive);

// The installed entry a user names by uuid or by folder ("resource_packs/Foo" or just "Foo").
// Several folders of one name under different kinds are ambiguous: nothing is returned and
// `ambiguous` is set.
std::optional<InstalledEntry> FindInstalled(const std::vector<InstalledEntry>& installed,
                                            std::string_view uuidOrFolder,
                                            bool* ambiguous = nullptr);

// Moves an installed pack's folder to the trash, under the games folder's import lock so that it
// never runs across an import replacing that pack. Only the pack's own folder moves: an entry
// whose path is not a folder directly in a kind folder of `games` is refused.
TrashResult RemoveInstalled(const std::filesystem::path& games, const InstalledEntry& entry,
                            const TrashOptions& options = {});

// A shown name without the game's formatting codes ("§" and the character after it).
std::string StripFormattingCodes(std::string_view text);

// "1.2 MB": a size for a person.
std::string HumanSize(std::uint64_t bytes);

}  // namespace desktop
