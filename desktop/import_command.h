// `maroway import FILE [--save-name NAME] [--games-dir DIR]`: the importer from the command line.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace desktop {

// Prints where each pack went and returns 0; on error prints the message and returns 1. An empty
// gamesDir means the community launcher's folder.
int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir);
int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir, std::ostream& out, std::ostream& err);

}  // namespace desktop
