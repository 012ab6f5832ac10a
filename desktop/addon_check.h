// Checks an add-on file the way the importer reads it, without writing anything: the archive's
// structure and caps (ZipReader), where its packs are, every pack's manifest, one uuid per pack,
// and with `deep` every entry's data against its CRC. For pack makers (`maroway check`) and the
// app's start, which warns of an add-on that would be refused before a user meets it.
//
// The check finds the packs with the importer's own reading (CollectPacks, CheckPackSet), so the
// two cannot disagree on layout; it knows nothing of the games folder, so a refusal by version
// ("a newer version is installed") or by a path too long there only shows at install time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/zip_reader.h"

namespace desktop {

struct AddonCheck {
    std::string error;               // empty when the importer would take the file
    std::vector<std::string> packs;  // "resource pack "Name" 1.0.0", one per pack found
    bool Ok() const { return error.empty(); }
};

AddonCheck CheckAddon(const std::filesystem::path& file, const ZipLimits& limits = {},
                      bool deep = true);

}  // namespace desktop
