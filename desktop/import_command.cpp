#include "desktop/import_command.h"

#include <iostream>

#include "desktop/addon_importer.h"
#include "desktop/desktop_apps.h"

namespace desktop {

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir) {
    return RunImportCommand(file, saveName, gamesDir, std::cout, std::cerr);
}

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir, std::ostream& out, std::ostream& err) {
    ImportOptions options;
    options.gamesDir = gamesDir.empty() ? DesktopApps::DefaultGamesDir() : gamesDir;
    const ImportResult result = AddonImporter().Import(file, saveName, options);
    for (const auto& note : result.notes) out << "note: " << note << "\n";
    if (!result.ok) {
        err << result.error << "\n";
        return 1;
    }
    for (const auto& pack : result.packs) out << DescribeInstalled(pack) << "\n";
    return 0;
}

}  // namespace desktop
