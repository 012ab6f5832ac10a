#include "desktop/import_command.h"

#include <iostream>

#include "desktop/addon_importer.h"
#include "desktop/desktop_apps.h"
#include "engine/log.h"

namespace desktop {

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir) {
    // The importer writes each of its messages to the debug log too, which echoes to the console
    // outside an engine: the command prints them itself, once, so that echo is off meanwhile.
    engine::DebugLog().EnableConsole(false);
    const int code = RunImportCommand(file, saveName, gamesDir, std::cout, std::cerr);
    engine::DebugLog().EnableConsole(true);
    return code;
}

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir, std::ostream& out, std::ostream& err) {
    ImportOptions options;
    options.gamesDir = gamesDir.empty() ? DesktopApps::DefaultGamesDir() : gamesDir;
    const ImportResult result = AddonImporter().Import(file, saveName, options);
    for (const auto& note : result.notes) out << "note: " << note << "\n";
    for (const auto& warning : result.warnings) err << "warning: " << warning << "\n";
    if (!result.ok) {
        err << result.error << "\n";
        return 1;
    }
    for (const auto& pack : result.packs) out << DescribeInstalled(pack) << "\n";
    return 0;
}

}  // namespace desktop
