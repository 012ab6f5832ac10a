// What is installed in a games folder (com.mojang): resource, behaviour and skin packs, world
// templates and worlds, each with the name the game shows, its version, uuid, folder and size on
// disk. Read for the "My add-ons" page, `maroway list` and `maroway remove`, each through
// SettledGames.
//
// The walk costs about what `du -s` of the same folders costs: one fstatat per file, relative to
// an open descriptor of its folder, sizes counted in allocated blocks with hard links once. Entries
// are delivered one by one as each pack's walk ends, so a page can show the first ones early.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/folder_swap.h"
#include "desktop/import_lock.h"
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

// The installed entries a user names: by folder as "resource_packs/Foo", else by uuid, else by
// folder alone ("Foo"), with or without the '/' a shell's completion ends it with. A folder is also
// found as `maroway list` prints it (Printable), so that a name that is not UTF-8 can be given back. More than one entry means the name is ambiguous.
std::vector<InstalledEntry> MatchInstalled(const std::vector<InstalledEntry>& installed,
                                           std::string_view uuidOrFolder);
// The one entry MatchInstalled finds; nothing when it finds several, with `ambiguous` set.
std::optional<InstalledEntry> FindInstalled(const std::vector<InstalledEntry>& installed,
                                            std::string_view uuidOrFolder,
                                            bool* ambiguous = nullptr);

// A games folder held for reading or changing: its import lock is taken and what interrupted
// imports left is settled first, so that what is read next is what the game will load, and no
// later import finishes an old swap over a change made now. When no lock can be had nothing is
// settled and LockError says why: reading may go on, changing must not.
class SettledGames {
public:
    // Without `wait`, a lock held by another is not waited for: its holder settled first. With
    // `cancel`, the wait ends when it is set (a page that went, an app that closes).
    explicit SettledGames(const std::filesystem::path& games, bool wait = true,
                          const std::atomic<bool>* cancel = nullptr);
    ~SettledGames();
    SettledGames(const SettledGames&) = delete;
    SettledGames& operator=(const SettledGames&) = delete;

    bool Locked() const { return lock_ != nullptr; }
    const ImportLock* Lock() const { return lock_.get(); }
    const std::string& LockError() const { return lockError_; }
    // What settling did and could not do (the lock's error among the warnings).
    const LeftoverReport& Leftovers() const { return leftovers_; }

private:
    std::unique_ptr<ImportLock> lock_;
    std::string lockError_;
    LeftoverReport leftovers_;
};

// ListInstalled on the settled games folder, the lock held while it is read; options.cancel also
// ends the wait for the lock.
LeftoverReport ListSettled(const std::filesystem::path& games, const ListOptions& options,
                           const std::function<void(InstalledEntry)>& onEntry);

struct RemoveOutcome {
    enum class Status { Removed, NotFound, Ambiguous, Failed };
    Status status = Status::NotFound;
    std::vector<InstalledEntry> matches;  // the entry removed, or every one the name matched
    TrashResult trash;                    // where it went, or why it could not go
    LeftoverReport leftovers;
};

// Moves the pack a user names (as MatchInstalled takes it) to the trash. The games folder is
// settled, and the pack looked up and moved, under one hold of the import lock, so a removal
// never runs across an import replacing that pack. Only the pack's own folder moves.
RemoveOutcome RemoveInstalled(const std::filesystem::path& games, std::string_view uuidOrFolder,
                              const TrashOptions& options = {});

// A shown name without the game's formatting codes ("§" and the character after it).
std::string StripFormattingCodes(std::string_view text);

}  // namespace desktop
