// Settings of the desktop's native side.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/zip_reader.h"

namespace desktop {

struct DesktopSettings {
    // Headless runs record what would be handed to the desktop instead of launching anything.
    bool headless = false;
    // The game's com.mojang folder; empty: the community launcher's folder (DesktopApps::DefaultGamesDir).
    std::filesystem::path gamesDir;
    std::string contentOpenerClassName = "com.maroway.ContentOpener";
    ZipLimits limits;
    unsigned importThreads = 0;  // 0: up to 8, from the hardware
    // Add-on files the app was opened with (`maroway FILE...`), for the import panel to take.
    std::vector<std::string> openedFiles;
};

}  // namespace desktop
