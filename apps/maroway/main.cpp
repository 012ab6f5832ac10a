// maroway: the command line. Runs the app on a pack in a window, headless under a script, or the
// add-on importer alone (`maroway import FILE`); lists and removes what is installed (`list`, `remove`).
//
// Exit codes: 0 success; 1 a script expectation failed (or an import failed); 2 bad command line
// or script; 3 the app could not start (a pack refused, a scene error); 128 + N ended by signal N
// (SIGINT, SIGTERM) after closing the app cleanly.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/paths.h"
#include "engine/screen.h"
#include "frontend/headless/app_run.h"
#include "frontend/headless/stop_signal.h"
#include "platform/adsdk/simulation.h"
#include "scene/pack.h"

#if __has_include("desktop/native_classes.h") && __has_include("desktop/import_command.h")
#include "apps/maroway/check_command.h"
#include "apps/maroway/content_commands.h"
#include "desktop/import_command.h"
#include "desktop/native_classes.h"
#define MAROWAY_HAS_DESKTOP 1
#endif
#ifdef MAROWAY_HAS_WINDOW
#include "frontend/sdl/window_frontend.h"
#endif

namespace fs = std::filesystem;

namespace {

// The installed demo pack beside the binary, else the build tree's, else ./packs/demo. An installed
// binary looks beside itself first: the build tree it was made in may still be on the machine.
fs::path DefaultPack() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = exe.parent_path().parent_path() / "share" / "maroway" / "packs" / "demo";
        if (fs::is_directory(installed, ec)) return installed;
    }
#ifdef MAROWAY_DEFAULT_PACK
    if (fs::is_directory(MAROWAY_DEFAULT_PACK, ec)) return MAROWAY_DEFAULT_PACK;
#endif
    return "packs/demo";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Maroway: browse and install the Minecraft Bedrock add-ons of a pack."};
    cli.name("maroway");
    cli.set_version_flag("--version", "maroway " MAROWAY_VERSION);

    std::string packDir, dataDir, gamesDir, ads, scriptFile, device = "phone", locale;
    bool headless = false, realtime = false;
    cli.add_option("--pack", packDir, "the pack folder (default: the demo pack built with the app)");
    cli.add_option("--data-dir", dataDir, "the persistent data folder (default: $XDG_DATA_HOME/<application id>)");
    cli.add_option("--games-dir", gamesDir, "the game's data folder that add-ons are installed into");
    cli.add_option("--ads", ads, "simulation profiles PRIMARY,SECONDARY: fill, nofill, slow, flaky, off");
    cli.add_flag("--headless", headless, "run without a window, on the simulated clock (needs --script)");
    cli.add_option("--script", scriptFile, "run a script and print the transcript")->check(CLI::ExistingFile);
    cli.add_option("--device", device, "screen profile of the window")
        ->check(CLI::IsMember({"phone", "tablet", "notch"}));
    cli.add_flag("--realtime", realtime, "run a script in the window on the real clock");
    cli.add_option("--locale", locale, "start in this locale (ru, en, pt) instead of the system's language");
    std::vector<std::string> openFiles;
    cli.add_option("FILE", openFiles, "add-on files to install in the window's import panel (as the file manager opens them)")
        ->check(CLI::ExistingFile);

    auto* import = cli.add_subcommand("import", "install one add-on file into the game's data folder");
    std::string importFile, saveName, importGames;
    import->add_option("FILE", importFile, "a .mcpack, .mcaddon, .mcworld or .mctemplate file")
        ->required()
        ->check(CLI::ExistingFile);
    import->add_option("--save-name", saveName, "the name to install it under (default: from the file)");
    import->add_option("--games-dir", importGames, "the game's data folder");

    auto* check = cli.add_subcommand("check", "check a pack without running it: pack.json, texts, pictures, sounds, add-ons");
    std::string checkPack;
    check->add_option("--pack,PACK", checkPack, "the pack folder (default: the demo pack)");

    auto* list = cli.add_subcommand("list", "list what is installed in the game's data folder");
    std::string listGames, removeGames, removeWhat;
    bool listJson = false;
    list->add_option("--games-dir", listGames, "the game's data folder");
    list->add_flag("--json", listJson, "print a JSON array (kind, name, version, uuid, folder, path, size)");
    auto* remove = cli.add_subcommand("remove", "move one installed pack to the trash");
    remove->add_option("PACK", removeWhat, "its uuid or its folder, as maroway list shows them")->required();
    remove->add_option("--games-dir", removeGames, "the game's data folder");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }

    if (*import) {
#ifdef MAROWAY_HAS_DESKTOP
        return desktop::RunImportCommand(importFile, saveName, importGames.empty() ? gamesDir : importGames);
#else
        std::cerr << "maroway: the importer is not built in this tree\n";
        return 3;
#endif
    }

    if (*check) {
#ifdef MAROWAY_HAS_DESKTOP
        const fs::path folder = !checkPack.empty() ? fs::path(checkPack) : !packDir.empty() ? fs::path(packDir) : DefaultPack();
        return RunCheckCommand(folder, std::cout);
#else
        std::cerr << "maroway: the importer is not built in this tree\n";
        return 3;
#endif
    }

    if (*list || *remove) {
#ifdef MAROWAY_HAS_DESKTOP
        if (*list) return RunListCommand(listGames.empty() ? gamesDir : listGames, listJson, std::cout, std::cerr);
        return RunRemoveCommand(removeGames.empty() ? gamesDir : removeGames, removeWhat, std::cout, std::cerr);
#else
        std::cerr << "maroway: the importer is not built in this tree\n";
        return 3;
#endif
    }

    // Before the window opens and before anything that may block at start.
    frontend::InstallStopSignals();
    frontend::AppRun run;
    if (!ads.empty()) {
        auto comma = ads.find(',');
        if (comma == std::string::npos) {
            std::cerr << "maroway: --ads takes PRIMARY,SECONDARY, such as fill,nofill\n";
            return 2;
        }
        run.adsProfiles = {{"primary", ads.substr(0, comma)}, {"secondary", ads.substr(comma + 1)}};
        for (const auto& [network, profile] : run.adsProfiles)
            if (!adsdk::ProfileNamed(profile)) {
                std::cerr << "maroway: --ads: unknown " << network << " profile '" << profile
                          << "' (one of: " << adsdk::ProfileNames() << ")\n";
                return 2;
            }
    }
    if (headless && realtime) {
        std::cerr << "maroway: --realtime is for a script in the window; --headless runs on the simulated clock\n";
        return 2;
    }

    const fs::path pack = packDir.empty() ? DefaultPack() : fs::path(packDir);
    scene::PackResult loaded = scene::LoadPack(pack);
    if (!loaded.Ok()) {
        std::cerr << "maroway: the pack " << pack.string() << " was refused:\n" << loaded.Report();
        return 3;
    }
    run.pack = std::move(loaded.pack);
    if (!locale.empty()) {
        const auto& locales = run.pack.translations.locales;
        if (std::find(locales.begin(), locales.end(), locale) == locales.end()) {
            std::string known;
            for (const auto& l : locales) known += (known.empty() ? "" : ", ") + l;
            std::cerr << "maroway: --locale: the pack has no locale '" << locale << "' (it has: " << known << ")\n";
            return 2;
        }
    }
    run.sceneOptions.locale = locale;
    run.engine.paths.assetsFolder = run.pack.folder;
    run.engine.paths.applicationIdentifier = run.pack.applicationIdentifier;
    run.engine.paths.persistentDataFolder =
        dataDir.empty() ? engine::DefaultPersistentDataFolder(run.pack.applicationIdentifier) : fs::path(dataDir);
    if (run.engine.paths.persistentDataFolder.empty()) {
        std::cerr << "maroway: no home folder is known (HOME and XDG_DATA_HOME are unset): give --data-dir\n";
        return 2;
    }
    engine::DeviceProfile(device, run.engine.screen);
    if (!scriptFile.empty()) run.script = fs::path(scriptFile);
    run.realtime = realtime;
    run.engine.fileLog = !headless;
    run.engine.consoleLog = !headless && !run.script;
    std::error_code ec;
    fs::create_directories(run.engine.paths.persistentDataFolder, ec);
    if (ec) {
        std::cerr << "maroway: cannot create the data folder " << run.engine.paths.persistentDataFolder.string()
                  << ": " << ec.message() << "\n";
        return 3;
    }
#ifdef MAROWAY_HAS_DESKTOP
    desktop::DesktopSettings settings;
    settings.headless = headless;
    if (!gamesDir.empty()) settings.gamesDir = gamesDir;
    for (const auto& file : openFiles) settings.openedFiles.push_back(fs::absolute(file).string());
    run.beforeStart = [settings] { desktop::RegisterNativeClasses(settings); };
#else
    (void)gamesDir;
    (void)openFiles;
#endif

    if (headless) return frontend::RunHeadless(run, std::cout, std::cerr);
#ifdef MAROWAY_HAS_WINDOW
    return frontend::RunWindow(run);
#else
    std::cerr << "maroway: the window is not built in this tree (configure with -DMAROWAY_WINDOW=ON once "
                 "frontend/sdl exists); run headless: maroway --headless --script FILE\n";
    return 3;
#endif
}
