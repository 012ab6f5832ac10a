// The add-on importer: unpacks .mcpack, .mcaddon, .mcworld and .mctemplate archives into the
// game's com.mojang folder, the way the game's own import would, but safely:
//
// - Everything that can be checked without unpacking is checked before anything is written:
//   entry names and types, duplicates, overlapping data, sizes against the caps, every manifest,
//   versions against the installed packs. A rejected archive changes nothing.
// - Each pack is unpacked into a staging folder beside its target, the file system is flushed
//   once (syncfs: one journal commit rather than one per file), and the folder is swapped in by
//   rename. A crash leaves the old pack or the new one; the next import settles the leftovers.
//   A CRC error found while unpacking discards the staging folders, so nothing changes either.
//   The swaps of one archive's packs are written down first (swap_journal.h), so that a crash
//   between two of them is settled for the whole set.
// - Imports into one games folder are serialised by a lock file in that folder (import_lock.h);
//   an import that cannot take the lock is refused. The archive's file type is checked before.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/folder_swap.h"
#include "desktop/pack_manifest.h"
#include "desktop/zip_reader.h"

namespace desktop {

class ImportLock;

struct ImportOptions {
    std::filesystem::path gamesDir;  // the game's com.mojang folder; must exist
    ZipLimits limits;
    unsigned threads = 0;       // unpacking threads; 0 picks up to 8 from the hardware
    bool allowExchange = true;  // swap with one RENAME_EXCHANGE where the file system has it
    // Called between the steps that change the disk (test hook for crash tests). Also called
    // after each file from every unpacking thread at once, so it must be thread-safe.
    std::function<void(std::string_view step)> checkpoint;
    // Takes the games folder's lock (flock unless a test injects a failure); see ImportLock.
    std::function<int(int fd)> lockCall;
    // Called once, from the importing thread, when the lock is held by another import (another
    // window, `maroway import`) and this one is about to wait for it.
    std::function<void()> lockWaiting;
    // Bytes unpacked of the total the packs unpack to, while they are written: called from the
    // unpacking threads, one call at a time, at most every kProgressInterval and once at 100 %.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    static constexpr std::chrono::milliseconds kProgressInterval{50};
    // A games folder that is missing is met with advice for where the import came from: the
    // command names its --games-dir flag, the window (which has none) what its user can do.
    bool fromCommandLine = false;
};

struct InstalledPack {
    PackKind kind = PackKind::Resource;
    std::string name;     // display name from the manifest (or levelname.txt)
    std::string uuid;     // empty for worlds
    std::string version;  // empty for worlds
    std::filesystem::path folder;
    bool replaced = false;
    std::string previousVersion;
};

struct ImportResult {
    bool ok = false;
    std::string error;                 // for the user: which file, what is wrong, what to do
    std::vector<InstalledPack> packs;  // where each pack went
    std::vector<std::string> notes;    // things worth saying (a wrapper folder stripped, ...)
    // Went wrong without stopping the import: an old copy of a pack that could not be removed
    // (where it is), a leftover of an earlier import that could not be settled.
    std::vector<std::string> warnings;
};

class AddonImporter {
public:
    ImportResult Import(const std::filesystem::path& archive, const std::string& saveName,
                        const ImportOptions& options);

    // Settles what an interrupted import left in `gamesDir` (also done by every import), under
    // the import lock; says what it did and what it could not do.
    // `checkpoint` is called between its steps (test hook for crash tests).
    static LeftoverReport RecoverLeftovers(
        const std::filesystem::path& gamesDir,
        const std::function<void(std::string_view step)>& checkpoint = {});
    // The same for a caller that already holds the games folder's import lock (`held`), so that
    // what it reads or changes next is the settled folder.
    static LeftoverReport RecoverLeftovers(
        const std::filesystem::path& gamesDir, const ImportLock& held,
        const std::function<void(std::string_view step)>& checkpoint = {});
};

// One line per pack: "resource pack "Name" 1.0.0 -> /path (new)".
std::string DescribeInstalled(const InstalledPack& pack);

}  // namespace desktop
