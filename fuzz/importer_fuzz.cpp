// The add-on importer on archives it has never seen.
//
// Each input is an archive file, imported into an empty games folder (in memory where /dev/shm
// exists, so flushing costs nothing): the structure checks, wrapper folders, nested packs, every
// manifest, the totals, the placement, unpacking with its CRC and size checks, and the swap.
// Then every entry is read again the way unpacking reads it. Properties besides "no crash": a
// refused archive leaves the games folder as it found it, with a message; an accepted one puts
// every pack in a folder inside the games folder and writes nothing else.
#include <cstdio>
#include <string>

#include "desktop/addon_importer.h"
#include "desktop/pack_manifest.h"
#include "desktop/safe_path.h"
#include "desktop/zip_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

desktop::ZipLimits Limits() {
    desktop::ZipLimits limits;
    limits.maxTotalBytes = 64ull << 20;  // a bomb's declared size is refused long before this
    limits.maxEntries = 20000;
    return limits;
}

void ReadEveryEntry(const fs::path& archive) {
    try {
        desktop::ZipReader reader(archive, "fuzz.mcaddon", Limits());
        desktop::ZipReader::Cursor cursor(reader);
        for (const desktop::ZipEntry& entry : reader.Entries()) {
            if (entry.isDirectory) continue;
            std::uint64_t bytes = 0;
            try {
                cursor.Read(entry, [&](const char*, std::size_t n) { bytes += n; });
            } catch (const desktop::ImportError&) {
                continue;  // a CRC or size error is a rejection of the entry, not of the harness
            }
            if (bytes != entry.size)
                fuzz::Violated("an entry read back with a size other than its declared one");
            if (!entry.components.empty() && entry.components.back() == "manifest.json") {
                try {
                    (void)desktop::ParseManifest(cursor.ReadAll(entry, 1 << 20),
                                                 "fuzz: manifest.json");
                } catch (const desktop::ImportError&) {
                }
            }
        }
    } catch (const desktop::ImportError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = fuzz::ScratchFolder();
    const fs::path games = scratch / "com.mojang";
    const fs::path archive = scratch / "fuzz.mcaddon";
    std::error_code ec;
    fs::create_directories(games, ec);
    fuzz::WriteFile(archive, fuzz::Text(data, size));

    desktop::ImportOptions options;
    options.gamesDir = games;
    options.limits = Limits();
    options.threads = 1;
    const desktop::ImportResult result = desktop::AddonImporter().Import(archive, "Fuzz", options);
    if (result.ok) {
        if (result.packs.empty()) fuzz::Violated("an import succeeded without a pack");
        for (const desktop::InstalledPack& pack : result.packs)
            if (!desktop::IsWithin(games, pack.folder) || !fs::is_directory(pack.folder, ec))
                fuzz::Violated("a pack was reported outside the games folder or not made");
        for (const auto& file : fs::recursive_directory_iterator(games, ec)) {
            if (file.is_directory(ec)) continue;
            bool inPack = false;
            for (const desktop::InstalledPack& pack : result.packs)
                inPack = inPack || desktop::IsWithin(pack.folder, file.path());
            if (!inPack) {
                std::fprintf(stderr, "stray: %s\n", file.path().c_str());
                fuzz::Violated("an import wrote a file outside the packs it reported");
            }
        }
    } else {
        if (result.error.empty()) fuzz::Violated("a failed import gave no message");
        if (!fuzz::IsEmptyFolder(games)) {
            for (const auto& left : fs::recursive_directory_iterator(games, ec))
                std::fprintf(stderr, "left: %s\n", left.path().c_str());
            fuzz::Violated("a refused import left files in the games folder");
        }
    }
    fs::remove_all(games, ec);

    ReadEveryEntry(archive);
    return 0;
}
