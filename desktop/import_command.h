// `maroway import FILE [--save-name NAME] [--games-dir DIR]`: the importer from the command line.
#pragma once

#include <chrono>
#include <cstdint>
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

// A progress bar on `err` (a terminal) for an import still running after `after`: redrawn in place
// as the importer reports, cleared before the result lines.
struct ImportProgressBar {
    bool enabled = false;
    std::chrono::milliseconds after{500};
    int width = 30;
};
int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir, std::ostream& out, std::ostream& err,
                     const ImportProgressBar& bar);

// "[#######.......]  45 %  12.3 MB of 27.0 MB": one frame of the bar.
std::string ProgressBarLine(std::uint64_t done, std::uint64_t total, int width);

}  // namespace desktop
