// Finding the packs an archive carries, before anything is written: a pack at the root or under
// a wrapper folder, pack folders and nested archives of a collection (.mcaddon, and any kind
// inside another, a few levels deep), with loose files beside them ignored and said so. Names
// are resolved the way the game shows them. Every level is grouped in one pass over its entries,
// so the cost stays linear in the number of entries however many folders there are.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/pack_manifest.h"
#include "desktop/zip_reader.h"

namespace desktop {

// How many archives deep a pack may sit: the file itself, then archives inside it.
inline constexpr int kMaxArchiveNesting = 3;

struct PackSource {
    const ZipReader* reader = nullptr;
    std::size_t depth = 0;                 // path components above the pack's root
    std::vector<const ZipEntry*> entries;  // everything under the root
    std::string origin;                    // the archive as the user knows it (printable)
    PackKind kind = PackKind::Resource;
    PackManifest manifest;        // not for worlds; its name is the shown one
    std::string worldName;        // shown name of a world
    std::string rawName;          // the resolved name as written, for the folder name
    std::size_t longestPath = 0;  // bytes of the longest path below the root
};

// What the import owns and the collector fills: readers outlive the sources pointing into them.
struct ArchiveSet {
    std::vector<std::unique_ptr<ZipReader>>& readers;
    std::map<const ZipReader*, std::unique_ptr<ZipReader::Cursor>>& cursors;
    std::vector<std::unique_ptr<PackSource>>& sources;
};

// Where a nested archive is unpacked to be read: a descriptor open for writing, which the
// collector closes, and the path it is then read from.
struct ScratchFile {
    int fd = -1;
    std::filesystem::path path;
};

struct CollectHooks {
    std::function<ScratchFile()> scratchFile;  // throws ImportError when none can be made
    std::function<void(std::string)> note;
};

// Opens `archive` and adds a source for every pack in it. Nested archives count against the same
// limits as the outer one. `fileName` (the file as named, displayName when empty) gives the
// extension, which decides what a world with a manifest is. Throws ImportError with a message for
// the user.
void CollectPacks(const std::filesystem::path& archive, const std::string& displayName,
                  const ZipLimits& limits, ArchiveSet set, const CollectHooks& hooks,
                  std::string_view fileName = {});

// What holds for the packs together: one uuid per pack, one world at most, and the caps on what
// they unpack to. Throws ImportError naming `displayName`.
void CheckPackSet(const std::vector<std::unique_ptr<PackSource>>& sources,
                  const std::string& displayName, const ZipLimits& limits);

}  // namespace desktop
