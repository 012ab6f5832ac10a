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
// - Imports into one games folder are serialised by a lock on that folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/pack_manifest.h"
#include "desktop/zip_reader.h"

namespace desktop {

struct ImportOptions {
    std::filesystem::path gamesDir;  // the game's com.mojang folder; must exist
    ZipLimits limits;
    unsigned threads = 0;  // unpacking threads; 0 picks up to 4 from the hardware
    bool allowExchange = true;  // swap with one RENAME_EXCHANGE where the file system has it
    // Called between the steps that change the disk (test hook for crash tests).
    std::function<void(std::string_view step)> checkpoint;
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
};

class AddonImporter {
public:
    ImportResult Import(const std::filesystem::path& archive, const std::string& saveName,
                        const ImportOptions& options);

    // Settles what an interrupted import left in `gamesDir` (also done by every import).
    static void RecoverLeftovers(const std::filesystem::path& gamesDir);
};

// One line per pack: "resource pack "Name" 1.0.0 -> /path (new)".
std::string DescribeInstalled(const InstalledPack& pack);

}  // namespace desktop
