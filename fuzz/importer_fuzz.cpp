// The add-on importer on archives it has never seen.
//
// Each input is an archive file. The importer runs on it into an empty games folder as far as
// the first step that would unpack (a checkpoint stops it there): the structure checks, wrapper
// folders, nested packs, every manifest, the totals and the placement. Then every entry is read
// the way unpacking reads it, which is where CRC and size checks live. Properties besides "no
// crash": an import that stops leaves the games folder as it found it, and a stopped import
// never reports success.
#include <exception>
#include <string>

#include "desktop/addon_importer.h"
#include "desktop/pack_manifest.h"
#include "desktop/zip_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct StopBeforeUnpacking : std::exception {
    const char* what() const noexcept override { return "stopped by the fuzzer before unpacking"; }
};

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
            if (bytes != entry.size) fuzz::Violated("an entry read back with a size other than its declared one");
            if (!entry.components.empty() && entry.components.back() == "manifest.json") {
                try {
                    (void)desktop::ParseManifest(cursor.ReadAll(entry, 1 << 20), "fuzz: manifest.json");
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
    options.checkpoint = [](std::string_view step) {
        if (step == "staging") throw StopBeforeUnpacking();
    };
    const desktop::ImportResult result = desktop::AddonImporter().Import(archive, "Fuzz", options);
    if (result.ok) fuzz::Violated("an import stopped before unpacking reported success");
    if (result.error.empty()) fuzz::Violated("a failed import gave no message");
    if (!fuzz::IsEmptyFolder(games)) {
        for (const auto& left : fs::recursive_directory_iterator(games, ec)) std::fprintf(stderr, "left: %s\n", left.path().c_str());
        fuzz::Violated("a stopped import left files in the games folder");
    }

    ReadEveryEntry(archive);
    return 0;
}
