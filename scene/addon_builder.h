// Builds a pack's add-on archives from their sources: every folder addons-src/<NAME>/ becomes the
// zip archive <out>/<NAME> (NAME ends in .mcpack, .mcaddon, .mcworld or .mctemplate), holding the
// folder's files at its root. Used when a pack maker runs a pack straight from its sources.
#pragma once

#include <filesystem>
#include <vector>

#include "scene/pack.h"

namespace scene {

// Each archive is written to a temporary file and renamed into place, so a failed build leaves no
// half-written archive. Returns the problems, empty on success.
std::vector<PackProblem> BuildAddons(const std::filesystem::path& sourceFolder,
                                     const std::filesystem::path& outFolder);

// Builds one archive from one source folder (the build-time tool's step). Returns an error text,
// empty on success.
std::string BuildAddon(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace scene
