// maroway: the command line. Runs the app on a pack in a window, headless under a script, or the
// add-on importer alone (`maroway import FILE`); lists and removes what is installed (`list`, `remove`)
// and switches packs on in worlds (`worlds`, `enable`, `disable`).
//
// Exit codes: 0 success; 1 a script expectation failed (or an import failed); 2 bad command line
// or script; 3 the app could not start (a pack refused, a scene error); 128 + N ended by signal N
// (SIGINT, SIGTERM) after closing the app cleanly.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/maroway/world_commands.h"
#include "engine/paths.h"
#include "engine/screen.h"
#include "frontend/headless/headless.h"
#include "frontend/run/app_run.h"
#include "frontend/run/stop_signal.h"
#include "platform/adsdk/review/review_service.h"
#include "platform/adsdk/simulation.h"
#include "scene/pack.h"

#if __has_include("desktop/native_classes.h") && __has_include("desktop/import_command.h")
#include "apps/maroway/check_command.h"
#include "apps/maroway/content_commands.h"
#include "desktop/import_command.h"
#include "desktop/native_classes.h"
// Without this macro RunCommand refuses every subcommand with 3, and RunApp sets no beforeStart
// hook.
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
    // On Linux this link names the running binary, so the search does not depend on the current
    // folder or on how the program was called.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two steps up from the binary: /usr/bin/maroway gives /usr, and so
        // /usr/share/maroway/packs/demo.
        const fs::path installed =
            exe.parent_path().parent_path() / "share" / "maroway" / "packs" / "demo";
        if (fs::is_directory(installed, ec)) return installed;
    }
#ifdef MAROWAY_DEFAULT_PACK
    if (fs::is_directory(MAROWAY_DEFAULT_PACK, ec)) return MAROWAY_DEFAULT_PACK;
#endif
    // Returned without a test and relative to the current folder; whoever loads the pack finds out
    // whether it is there.
    return "packs/demo";
}

// Everything the command line says, parsed but not yet checked.
struct Options {
    enum class Command { App, Import, Check, List, Remove, Worlds, Switch };
    Command command = Command::App;
    std::string packDir, dataDir, gamesDir, ads, scriptFile, device = "phone", locale;
    bool headless = false, realtime = false;
    std::vector<std::string> openFiles;
    std::string importFile, saveName, importGames;
    std::string checkPack;
    std::string listGames, removeGames, removeWhat;
    bool listJson = false;
    std::string worldsGames;
    bool worldsJson = false;
    SwitchCommand toSwitch;
    std::string switchGames;
};

// `enable` and `disable`: the same options, on or off.
CLI::App* AddSwitch(CLI::App& cli, bool on, Options& o) {
    auto* sub = cli.add_subcommand(on ? "enable" : "disable",
                                   on ? "switch a pack on in a world, or for every world"
                                      : "switch a pack off in a world, or for every world");
    sub->add_option("PACK", o.toSwitch.pack, "its uuid or its folder, as maroway list shows them")
        ->required();
    auto* world = sub->add_option("--world", o.toSwitch.world,
                                  "the world's name or folder, as maroway worlds shows them");
    sub->add_flag("--global", o.toSwitch.global, "for every world (resource packs only)")
        ->excludes(world);
    sub->add_option("--games-dir", o.switchGames, "the game's data folder");
    return sub;
}

// The options of the app itself, without a command.
void AddAppOptions(CLI::App& cli, Options& o) {
    cli.add_option("--pack", o.packDir,
                   "the pack folder (default: the demo pack built with the app)");
    cli.add_option("--data-dir", o.dataDir,
                   "the persistent data folder (default: $XDG_DATA_HOME/<application id>)");
    cli.add_option("--games-dir", o.gamesDir,
                   "the game's data folder that add-ons are installed into");
    cli.add_option("--ads", o.ads,
                   "simulation profiles PRIMARY,SECONDARY: fill, nofill, slow, flaky, off");
    cli.add_flag("--headless", o.headless,
                 "run without a window, on the simulated clock (needs --script)");
    cli.add_option("--script", o.scriptFile, "run a script and print the transcript")
        ->check(CLI::ExistingFile);
    cli.add_option("--device", o.device, "screen profile of the window")
        ->check(CLI::IsMember({"phone", "tablet", "notch"}));
    cli.add_flag("--realtime", o.realtime, "run a script in the window on the real clock");
    cli.add_option("--locale", o.locale,
                   "start in this locale (ru, en, pt) instead of the system's language");
    cli.add_option(
           "FILE", o.openFiles,
           "add-on files to install in the window's import panel (as the file manager opens them)")
        ->check(CLI::ExistingFile);
}

// The commands that import, check and manage what is installed.
void AddCommands(CLI::App& cli, Options& o) {
    auto* import =
        cli.add_subcommand("import", "install one add-on file into the game's data folder");
    import->add_option("FILE", o.importFile, "a .mcpack, .mcaddon, .mcworld or .mctemplate file")
        ->required()
        ->check(CLI::ExistingFile);
    import->add_option("--save-name", o.saveName,
                       "the name to install it under (default: from the file)");
    import->add_option("--games-dir", o.importGames, "the game's data folder");

    auto* check = cli.add_subcommand(
        "check", "check a pack without running it: pack.json, texts, pictures, sounds, add-ons");
    check->add_option("--pack,PACK", o.checkPack, "the pack folder (default: the demo pack)");

    auto* list = cli.add_subcommand("list", "list what is installed in the game's data folder");
    list->add_option("--games-dir", o.listGames, "the game's data folder");
    list->add_flag("--json", o.listJson,
                   "print a JSON array (kind, name, version, uuid, folder, path, size)");
    auto* remove = cli.add_subcommand("remove", "move one installed pack to the trash");
    remove->add_option("PACK", o.removeWhat, "its uuid or its folder, as maroway list shows them")
        ->required();
    remove->add_option("--games-dir", o.removeGames, "the game's data folder");
    auto* worlds = cli.add_subcommand("worlds", "list the worlds with the packs each has on");
    worlds->add_option("--games-dir", o.worldsGames, "the game's data folder");
    worlds->add_flag("--json", o.worldsJson, "print a JSON object (worlds, global resource packs)");
    AddSwitch(cli, true, o);
    AddSwitch(cli, false, o);
}

Options::Command CommandOf(const CLI::App& cli) {
    using Command = Options::Command;
    return cli.got_subcommand("import")                                    ? Command::Import
           : cli.got_subcommand("check")                                   ? Command::Check
           : cli.got_subcommand("list")                                    ? Command::List
           : cli.got_subcommand("remove")                                  ? Command::Remove
           : cli.got_subcommand("worlds")                                  ? Command::Worlds
           : cli.got_subcommand("enable") || cli.got_subcommand("disable") ? Command::Switch
                                                                           : Command::App;
}

// Parses into `o`; a value is the exit code when parsing already ended the run (--help, --version, errors).
std::optional<int> Parse(int argc, char** argv, Options& o) {
    CLI::App cli{"Maroway: browse and install the Minecraft Bedrock add-ons of a pack."};
    cli.name("maroway");
    cli.set_version_flag("--version", "maroway " MAROWAY_VERSION);
    AddAppOptions(cli, o);
    AddCommands(cli, o);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    o.command = CommandOf(cli);
    o.toSwitch.on = !cli.got_subcommand("disable");
    return std::nullopt;
}

// The commands that run without the app.
int RunCommand(const Options& o) {
#ifdef MAROWAY_HAS_DESKTOP
    switch (o.command) {
        case Options::Command::Import:
            return desktop::RunImportCommand(o.importFile, o.saveName,
                                             o.importGames.empty() ? o.gamesDir : o.importGames);
        case Options::Command::Check: {
            const fs::path folder = !o.checkPack.empty() ? fs::path(o.checkPack)
                                    : !o.packDir.empty() ? fs::path(o.packDir)
                                                         : DefaultPack();
            return RunCheckCommand(folder, std::cout);
        }
        case Options::Command::List:
            return RunListCommand(o.listGames.empty() ? o.gamesDir : o.listGames, o.listJson,
                                  std::cout, std::cerr);
        case Options::Command::Remove:
            return RunRemoveCommand(o.removeGames.empty() ? o.gamesDir : o.removeGames,
                                    o.removeWhat, std::cout, std::cerr);
        case Options::Command::Worlds:
            return RunWorldsCommand(o.worldsGames.empty() ? o.gamesDir : o.worldsGames,
                                    o.worldsJson, std::cout, std::cerr);
        case Options::Command::Switch:
            return RunSwitchCommand(o.switchGames.empty() ? o.gamesDir : o.switchGames, o.toSwitch,
                                    std::cout, std::cerr);
        case Options::Command::App: break;
    }
    return 3;
#else
    (void)o;
    std::cerr << "maroway: the importer is not built in this tree\n";
    return 3;
#endif
}

// --ads PRIMARY,SECONDARY into `run`; a value is the exit code of a refusal.
std::optional<int> CheckAds(const std::string& ads, frontend::AppRun& run) {
    if (ads.empty()) return std::nullopt;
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
    return std::nullopt;
}

// Loads the pack into `run` and checks --locale against it; a value is the exit code of a refusal.
std::optional<int> LoadPackInto(const Options& o, frontend::AppRun& run) {
    const fs::path pack = o.packDir.empty() ? DefaultPack() : fs::path(o.packDir);
    scene::PackResult loaded = scene::LoadPack(pack);
    if (!loaded.Ok()) {
        std::cerr << "maroway: the pack " << pack.string() << " was refused:\n" << loaded.Report();
        return 3;
    }
    run.pack = std::move(loaded.pack);
    if (o.locale.empty()) return std::nullopt;
    const auto& locales = run.pack.translations.locales;
    if (std::find(locales.begin(), locales.end(), o.locale) == locales.end()) {
        std::string known;
        for (const auto& l : locales) known += (known.empty() ? "" : ", ") + l;
        std::cerr << "maroway: --locale: the pack has no locale '" << o.locale
                  << "' (it has: " << known << ")\n";
        return 2;
    }
    return std::nullopt;
}

// Checks the app's options into `run`; a value is the exit code of a refusal.
std::optional<int> Check(const Options& o, frontend::AppRun& run) {
    if (const auto code = CheckAds(o.ads, run)) return code;
    if (o.headless && o.realtime) {
        std::cerr
            << "maroway: --realtime is for a script in the window; --headless runs on the simulated clock\n";
        return 2;
    }
    if (const auto code = LoadPackInto(o, run)) return code;
    run.sceneOptions.locale = o.locale;
    run.engine.paths.assetsFolder = run.pack.folder;
    run.engine.paths.applicationIdentifier = run.pack.applicationIdentifier;
    run.engine.paths.persistentDataFolder =
        o.dataDir.empty() ? engine::DefaultPersistentDataFolder(run.pack.applicationIdentifier)
                          : fs::path(o.dataDir);
    if (run.engine.paths.persistentDataFolder.empty()) {
        std::cerr
            << "maroway: no home folder is known (HOME and XDG_DATA_HOME are unset): give --data-dir\n";
        return 2;
    }
    engine::DeviceProfile(o.device, run.engine.screen);
    if (!o.scriptFile.empty()) run.script = fs::path(o.scriptFile);
    run.realtime = o.realtime;
    run.engine.fileLog = !o.headless;
    run.engine.consoleLog = !o.headless && !run.script;
    std::error_code ec;
    fs::create_directories(run.engine.paths.persistentDataFolder, ec);
    if (ec) {
        std::cerr << "maroway: cannot create the data folder "
                  << run.engine.paths.persistentDataFolder.string() << ": " << ec.message() << "\n";
        return 3;
    }
    return std::nullopt;
}

int RunApp(const Options& o, frontend::AppRun& run) {
#ifdef MAROWAY_HAS_DESKTOP
    desktop::DesktopSettings settings;
    settings.headless = o.headless;
    if (!o.gamesDir.empty()) settings.gamesDir = o.gamesDir;
    for (const auto& file : o.openFiles)
        settings.openedFiles.push_back(fs::absolute(file).string());
    run.beforeStart = [settings] {
        desktop::RegisterNativeClasses(settings);
        // A desktop has no app store: a review is refused as the service refuses it without one.
        adsdk::review::ReviewService::Settings().requestError =
            adsdk::review::ReviewErrorCode::StoreNotFound;
    };
#endif

    if (o.headless) return frontend::RunHeadless(run, std::cout, std::cerr);
#ifdef MAROWAY_HAS_WINDOW
    frontend::WindowOptions window;  // a window already open for the data folder takes the files
    for (const auto& file : o.openFiles) window.openedFiles.push_back(fs::absolute(file).string());
    return frontend::RunWindow(run, window);
#else
    std::cerr
        << "maroway: the window is not built in this tree (configure with -DMAROWAY_WINDOW=ON once "
           "frontend/sdl exists); run headless: maroway --headless --script FILE\n";
    return 3;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // The test asks whether there is a code, not whether it is nonzero: --help yields an optional
    // holding 0, which ends the program here with success.
    if (const auto code = Parse(argc, argv, options)) return *code;
    // Subcommands leave before Check, so they need neither an accepted pack nor a data folder for
    // the app, and they run without the app's stop signal handling.
    if (options.command != Options::Command::App) return RunCommand(options);
    // Before the window opens and before anything that may block at start.
    frontend::InstallStopSignals();
    frontend::AppRun run;
    // Fills run step by step and may leave it half filled on a refusal, so RunApp must not be
    // reached with a code present.
    if (const auto code = Check(options, run)) return *code;
    return RunApp(options, run);
}
