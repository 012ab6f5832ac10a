// Manifest reading: any text is a manifest or a clear rejection. A version that was read
// compares equal to itself, and reading an installed pack's uuid never throws.
#include "desktop/pack_manifest.h"
#include "desktop/zip_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    try {
        const desktop::PackManifest m = desktop::ParseManifest(text, "fuzz: manifest.json");
        if (m.version.Compare(m.version) != 0) fuzz::Violated("a version differs from itself");
        if (!desktop::IsPackUuid(m.uuid))
            fuzz::Violated("an accepted manifest has an invalid uuid");
        if (m.name.empty()) fuzz::Violated("an accepted manifest has no name");
    } catch (const desktop::ImportError& e) {
        if (std::string_view(e.what()).find("fuzz: manifest.json") == std::string_view::npos)
            fuzz::Violated("a rejection does not name the file");
    }
    const std::string uuid = desktop::ReadInstalledUuid(text);
    if (!uuid.empty() && !desktop::IsPackUuid(uuid))
        fuzz::Violated("an installed uuid that is not a uuid");
    return 0;
}
