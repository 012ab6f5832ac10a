/*
 * Runs one import for a terminal user and turns its result into text and an exit code. The
 * overloads funnel into the last one: the first supplies the process's own streams and shows a bar
 * only when standard error is a terminal, the second goes without a bar. During the import a
 * progress callback redraws one line on the error stream, which is wiped before the result is
 * printed.
 */
#include "desktop/import_command.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "desktop/addon_importer.h"
#include "desktop/desktop_apps.h"
#include "desktop/safe_path.h"
#include "engine/log.h"

namespace desktop {

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir) {
    // The importer writes each of its messages to the debug log too, which echoes to the console
    // outside an engine: the command prints them itself, once, so that echo is off meanwhile.
    engine::DebugLog().EnableConsole(false);
    ImportProgressBar bar;
    bar.enabled = ::isatty(STDERR_FILENO) == 1;
    const int code = RunImportCommand(file, saveName, gamesDir, std::cout, std::cerr, bar);
    engine::DebugLog().EnableConsole(true);
    return code;
}

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir, std::ostream& out, std::ostream& err) {
    return RunImportCommand(file, saveName, gamesDir, out, err, ImportProgressBar{});
}

// The bar rounds to the nearest cell while the percentage is cut down: 12.3 MB of 27.0 MB at width
// 30 is 0.4556, so 14 cells and 45 %.
std::string ProgressBarLine(std::uint64_t done, std::uint64_t total, int width) {
    // A zero total counts as finished, which avoids dividing by zero. Capping `done` keeps
    // `filled` within `width`; past it, the count of dots below would wrap to a huge size.
    const double part =
        total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    const int filled = static_cast<int>(part * width + 0.5);
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "%3d %%  %.1f MB of %.1f MB", static_cast<int>(part * 100),
                  static_cast<double>(done) / 1e6, static_cast<double>(total) / 1e6);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '.') + "]  " + sizes;
}

int RunImportCommand(const std::filesystem::path& file, const std::string& saveName,
                     const std::filesystem::path& gamesDir, std::ostream& out, std::ostream& err,
                     const ImportProgressBar& bar) {
    ImportOptions options;
    options.gamesDir = DesktopApps::GamesDir(gamesDir);
    options.fromCommandLine = true;
    const auto start = std::chrono::steady_clock::now();
    bool drawn = false;
    if (bar.enabled) {
        // Reports come one at a time from the unpacking threads; the stream is only written here.
        options.progress = [&](std::uint64_t done, std::uint64_t total) {
            // The delay holds back only the first frame; after that each report redraws.
            if (!drawn && std::chrono::steady_clock::now() - start < bar.after) return;
            drawn = true;
            err << "\r" << ProgressBarLine(done, total, bar.width) << std::flush;
        };
    }
    const ImportResult result = AddonImporter().Import(file, saveName, options);
    // Wiped only if a frame was drawn, so a quick import writes no escape codes.
    if (drawn) err << "\r\033[K" << std::flush;
    // Notes and warnings are printed for a failed import too.
    for (const auto& note : result.notes) out << "note: " << Printable(note) << "\n";
    for (const auto& warning : result.warnings) err << "warning: " << Printable(warning) << "\n";
    if (!result.ok) {
        err << Printable(result.error) << "\n";
        return 1;
    }
    for (const auto& pack : result.packs) out << DescribeInstalled(pack) << "\n";
    return 0;
}

}  // namespace desktop
