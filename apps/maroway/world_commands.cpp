/*
 * Reports which packs each world has on, and switches one pack on or off in a single world or for
 * every world. Both commands check the games folder, list what is installed and read pack use
 * against that list, in that order. The report then prints text or JSON. The switch first resolves
 * the world and then the pack, passing one error string along so that the first failure is the one
 * reported, and changes something only when both are found. Results go to `out`; leftovers and
 * errors go to `err`.
 */
#include "apps/maroway/world_commands.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/maroway/content_commands.h"
#include "desktop/world_packs.h"

namespace fs = std::filesystem;
using namespace cli;

namespace {

// What is installed once what interrupted imports left is settled, as `list` reads it.
std::vector<desktop::InstalledEntry> ListLight(const fs::path& games, const char* command,
                                               std::ostream& err) {
    desktop::ListOptions light;
    light.sizes = false;  // names and uuids are enough; no walk of every pack's files
    std::vector<desktop::InstalledEntry> installed;
    // The entries arrive through the callback, while the return value holds the leftovers. These
    // are printed to `err`, so they never mix with the JSON that `worlds` writes to `out`.
    const auto leftovers = desktop::ListSettled(
        games, light, [&](desktop::InstalledEntry e) { installed.push_back(std::move(e)); });
    PrintLeftovers(command, leftovers, err);
    return installed;
}

// Null means not installed. Worlds are skipped, so a world with the same uuid can't pass for a
// pack. The comparison is exact, case included, and the first match wins. The pointer is into
// `installed`, so it holds only while that vector lives unchanged.
const desktop::InstalledEntry* ByUuid(const std::vector<desktop::InstalledEntry>& installed,
                                      const std::string& uuid) {
    for (const auto& e : installed)
        if (e.uuid == uuid && e.kind != desktop::PackKind::World) return &e;
    return nullptr;
}

// Gives one item per uuid, in the order given. A pack that is not installed still appears, with
// `installed` false and no `name` or `folder`, so a reader must test `installed` before using
// those two.
nlohmann::json PacksJson(const std::vector<desktop::InstalledEntry>& installed,
                         const std::vector<std::string>& uuids) {
    nlohmann::json packs = nlohmann::json::array();
    for (const auto& uuid : uuids) {
        const auto* pack = ByUuid(installed, uuid);
        nlohmann::json item = {{"uuid", uuid}, {"installed", pack != nullptr}};
        if (pack) item.update({{"name", pack->name}, {"folder", Printable(Folder(*pack))}});
        packs.push_back(std::move(item));
    }
    return packs;
}

// The label is printed as it comes, so callers pad it: "resource pack " carries a trailing space
// to be as wide as "behaviour pack", which keeps the columns aligned.
void PrintPacks(const std::vector<desktop::InstalledEntry>& installed,
                const std::vector<std::string>& uuids, const char* label, std::ostream& out) {
    for (const auto& uuid : uuids) {
        const auto* pack = ByUuid(installed, uuid);
        out << "  " << label << "  "
            << (pack ? "\"" + Printable(pack->name) + "\" (" + Printable(Folder(*pack)) + ")"
                     : Printable(uuid) + " (not installed)")
            << "\n";
    }
}

void PrintWorlds(const fs::path& games, const desktop::PackUse& use,
                 const std::vector<desktop::InstalledEntry>& installed, std::ostream& out) {
    for (const auto& world : use.worlds) {
        out << "\"" << Printable(world.name) << "\" (minecraftWorlds/" << Printable(world.folder)
            << ")\n";
        if (!world.problem.empty()) out << "  cannot be read: " << Printable(world.problem) << "\n";
        // Two empty lists mean "no packs on" only if the world was read without a problem;
        // otherwise the line above has already said why nothing is known.
        if (world.behaviorPacks.empty() && world.resourcePacks.empty() && world.problem.empty())
            out << "  no packs on\n";
        PrintPacks(installed, world.behaviorPacks, "behaviour pack", out);
        PrintPacks(installed, world.resourcePacks, "resource pack ", out);
    }
    // The block for every world is left out when there is neither a global pack nor a problem
    // reading them.
    if (!use.globalProblem.empty() || !use.globalResourcePacks.empty()) {
        out << "Every world (" << desktop::kGlobalResourcePacks << ")\n";
        if (!use.globalProblem.empty())
            out << "  cannot be read: " << Printable(use.globalProblem) << "\n";
        PrintPacks(installed, use.globalResourcePacks, "resource pack ", out);
    }
    out << use.worlds.size() << (use.worlds.size() == 1 ? " world" : " worlds") << " in "
        << Printable(games.string()) << "\n";
}

// The world a user names by its folder or, failing that, by the name the game shows; each also
// as `worlds` prints it (escaped), so that a name that is not UTF-8 can be given back.
const desktop::WorldPacks* FindWorld(const desktop::PackUse& use, std::string what,
                                     std::string& error) {
    // As a shell completes a folder: "minecraftWorlds/AbC=/".
    while (what.size() > 1 && what.back() == '/') what.pop_back();
    const auto names = [&](const std::string& name) {
        return what == name || what == Printable(name);
    };
    // Folders are tried across all worlds before any name, so a world's folder wins even if
    // another world has that text as its name.
    for (const auto& world : use.worlds)
        if (names(world.folder) || names("minecraftWorlds/" + world.folder)) return &world;
    const desktop::WorldPacks* found = nullptr;
    std::string folders;
    for (const auto& world : use.worlds) {
        if (!names(world.name)) continue;
        folders += " minecraftWorlds/" + Printable(world.folder);
        // Set from the second match on. With two worlds called "Home" in folders A and B,
        // `folders` has gathered both by the end, and the message finishes with "minecraftWorlds/A
        // minecraftWorlds/B".
        if (found)
            error = "several worlds are called \"" + Printable(what) + "\"; give its folder:";
        found = &world;
    }
    // A non-empty `error` is read here as several matches, so the caller must pass it in empty.
    if (!error.empty()) {
        error += folders;
        return nullptr;
    }
    if (!found)
        error = "there is no world called \"" + Printable(what) +
                "\" (maroway worlds shows their names and folders)";
    return found;
}

// The pack to switch: an installed one, or for switching off, a uuid that is no longer installed.
std::optional<desktop::InstalledEntry> FindPack(
    const std::vector<desktop::InstalledEntry>& installed, const SwitchCommand& command,
    std::string& error) {
    auto matches = desktop::MatchInstalled(installed, command.pack);
    // A world can match the text too, but it can't be switched on in a world. Dropping worlds
    // first also keeps them from making a pack's match ambiguous.
    std::erase_if(matches, [](const auto& e) { return e.kind == desktop::PackKind::World; });
    if (matches.size() == 1) return matches.front();
    // A world may still list a pack whose files are gone, so switching off accepts a bare uuid.
    // The entry made here has only a uuid and a name; its empty path is how `Named` recognises it.
    // Switching on gets no such entry and falls through to the errors below.
    if (!command.on && desktop::IsPackUuid(command.pack)) {
        desktop::InstalledEntry gone;
        // The uuid is lower-cased, so "AB12..." typed by the user becomes "ab12...". The lambda
        // takes `unsigned char` because `std::tolower` is undefined for negative values.
        std::transform(command.pack.begin(), command.pack.end(), std::back_inserter(gone.uuid),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        gone.name = command.pack;
        return gone;
    }
    if (matches.empty()) {
        error = "nothing installed has the uuid or folder '" + Printable(command.pack) +
                "' (maroway list shows what is there)";
        return std::nullopt;
    }
    error = "'" + Printable(command.pack) + "' names several installed packs; give one of:";
    for (const auto& e : matches) error += " " + Printable(Folder(e));
    return std::nullopt;
}

// A pack that is no longer installed has no kind to tell.
std::string Named(const desktop::InstalledEntry& pack) {
    if (pack.path.empty()) return "pack " + pack.uuid;
    return std::string(desktop::PackLabel(pack.kind)) + " \"" + Printable(pack.name) + "\"";
}

// "switched on in "My World", with resource pack "X"; ..."
void PrintSwitched(const desktop::SwitchResult& result, const desktop::InstalledEntry& pack,
                   const SwitchCommand& command, const std::string& where, std::ostream& out) {
    const char* state = command.on ? "on" : "off";
    if (result.switched.empty()) {
        out << Named(pack) << " was already " << state << " " << where;
    } else {
        // The first entry is the subject of the sentence and the rest follow it: A, B and C give
        // "A switched on ..., with B and C".
        out << Named(result.switched.front()) << " switched " << state << " " << where;
        for (std::size_t i = 1; i < result.switched.size(); ++i)
            out << (i == 1 ? ", with " : " and ") << Named(result.switched[i]);
    }
    if (!result.missing.empty()) {
        out << "; it needs packs that are not installed:";
        for (const auto& uuid : result.missing) out << " " << Printable(uuid);
    }
    // `command.on` is tested first, so the pack's folder is read only when switching on, where
    // `FindPack` returns installed packs only and never the entry with an empty path.
    if (command.on && desktop::ReadPackNeeds(pack.path).betaScripts)
        out << "; it needs experiments: switch them on in the world's settings";
    out << "\n";
}

}  // namespace

int RunWorldsCommand(const fs::path& gamesIn, bool json, std::ostream& out, std::ostream& err) {
    const fs::path games = GamesOrDefault(gamesIn);
    if (!CheckGames(games, "worlds", err)) return 1;
    const QuietLog quiet;
    const auto installed = ListLight(games, "worlds", err);
    const auto use = desktop::ReadPackUse(games, installed);
    if (!json) {
        PrintWorlds(games, use, installed, out);
        return 0;
    }
    nlohmann::json worlds = nlohmann::json::array();
    for (const auto& world : use.worlds) {
        nlohmann::json item = {{"name", world.name},
                               // As `list --json` gives them: `--world` takes them back.
                               {"folder", Printable("minecraftWorlds/" + world.folder)},
                               {"path", Printable(world.path.string())},
                               {"behavior_packs", PacksJson(installed, world.behaviorPacks)},
                               {"resource_packs", PacksJson(installed, world.resourcePacks)}};
        // The key is present only when there is a problem, so its absence means the world was
        // read.
        if (!world.problem.empty()) item["problem"] = world.problem;
        worlds.push_back(std::move(item));
    }
    nlohmann::json all = {{"worlds", worlds},
                          {"global_resource_packs", PacksJson(installed, use.globalResourcePacks)}};
    if (!use.globalProblem.empty()) all["global_problem"] = use.globalProblem;
    // World and pack names go into the JSON unescaped. With the default handler `dump` would throw
    // on a name that is not UTF-8; `replace` writes the replacement character instead.
    out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
}

int RunSwitchCommand(const fs::path& gamesIn, const SwitchCommand& command, std::ostream& out,
                     std::ostream& err) {
    const char* name = command.on ? "enable" : "disable";
    const fs::path games = GamesOrDefault(gamesIn);
    if (!CheckGames(games, name, err)) return 1;
    std::string error;
    // True when both or neither are given: with `--global` and a world both sides are true, with
    // neither both are false. Exactly one passes.
    if (command.global == !command.world.empty()) {
        error = "say where: --world NAME (maroway worlds lists them) or --global";
    }
    const QuietLog quiet;
    const auto installed = ListLight(games, name, err);
    const auto use = desktop::ReadPackUse(games, installed);
    // Null for `--global` as well as on failure, so `error` is what tells them apart. The pointer
    // is into `use`, which must outlive the last use of `world` below.
    const desktop::WorldPacks* world =
        error.empty() && !command.global ? FindWorld(use, command.world, error) : nullptr;
    // `FindPack` returns nothing only after setting `error`, so past the check below `*pack` is
    // certain to hold a value.
    const auto pack = error.empty() ? FindPack(installed, command, error) : std::nullopt;
    if (!error.empty()) {
        err << "maroway " << name << ": " << error << "\n";
        return 1;
    }
    desktop::SwitchRequest request;
    request.on = command.on;
    request.global = command.global;
    if (world) request.world = world->folder;
    const auto result = desktop::SwitchPack(games, *pack, request);
    // Printed before the result is checked, so leftovers are reported even when the switch fails.
    PrintLeftovers(name, result.leftovers, err);
    if (!result.Ok()) {
        err << "maroway " << name << ": " << Printable(result.error) << "\n";
        return 1;
    }
    const std::string where =
        world ? "in \"" + Printable(world->name) + "\"" : std::string("for every world");
    PrintSwitched(result, *pack, command, where, out);
    return 0;
}
