/*
 * Implements the list and remove commands with the helpers they share. Both resolve the games
 * folder, check it, silence the log's console echo and then let the desktop layer settle leftovers
 * and do the work. Results go to `out`, while leftovers and refusals go to `err`, so output that
 * is piped on holds results alone. Texts taken from packs or paths pass through Printable before
 * they reach the terminal.
 */
#include "apps/maroway/content_commands.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/desktop_apps.h"
#include "desktop/installed_content.h"
#include "desktop/installed_content_class.h"
#include "desktop/safe_path.h"
#include "engine/log.h"
#include "platform/l10n/byte_size.h"

namespace fs = std::filesystem;

namespace cli {

// Display width in characters, for lining columns up: UTF-8 continuation bytes take none.
std::size_t Width(const std::string& text) {
    // "é" is the bytes C3 A9: C3 & C0 gives C0 and counts, A9 & C0 gives 80 and does not, so the
    // width is 1. A double-width character also counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Folder(const desktop::InstalledEntry& e) {
    return std::string(desktop::PackFolder(e.kind)) + "/" + e.folder;
}

// The result can still be empty when no default is known, so callers pass it to CheckGames before
// using it.
fs::path GamesOrDefault(const fs::path& games) { return desktop::DesktopApps::GamesDir(games); }

bool CheckGames(const fs::path& games, const char* command, std::ostream& err) {
    std::error_code ec;
    // Tested apart from a missing folder, since the user needs different advice: here there is no
    // path to name.
    if (games.empty()) {
        err << "maroway " << command
            << ": no home folder is known to find the game's data folder in: give --games-dir\n";
        return false;
    }
    // With the error code overload a folder that cannot be examined counts as missing instead of
    // throwing.
    if (!fs::is_directory(games, ec)) {
        err << "maroway " << command << ": there is no games folder at " << games.string()
            << " (is the game installed? give its com.mojang folder with --games-dir)\n";
        return false;
    }
    return true;
}

// The destructor turns the echo on outright and does not restore an earlier state, so keep one
// guard per command: an inner one would end the outer one's silence.
QuietLog::QuietLog() { engine::DebugLog().EnableConsole(false); }
QuietLog::~QuietLog() { engine::DebugLog().EnableConsole(true); }

void PrintLeftovers(const char* command, const desktop::LeftoverReport& report, std::ostream& err) {
    for (const auto& note : report.notes)
        err << "maroway " << command << ": " << Printable(note) << "\n";
    for (const auto& warning : report.warnings)
        err << "maroway " << command << ": warning: " << Printable(warning) << "\n";
}

}  // namespace cli

using namespace cli;

int RunListCommand(const fs::path& gamesIn, bool json, std::ostream& out, std::ostream& err) {
    const fs::path games = GamesOrDefault(gamesIn);
    if (!CheckGames(games, "list", err)) return 1;
    const QuietLog quiet;
    std::vector<desktop::InstalledEntry> entries;
    // Entries are gathered before anything is printed, because the column widths need every row
    // and the leftovers are reported first.
    const auto leftovers = desktop::ListSettled(
        games, {}, [&](desktop::InstalledEntry e) { entries.push_back(std::move(e)); });
    PrintLeftovers("list", leftovers, err);
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& e : entries) {
            nlohmann::json item = {{"kind", desktop::KindKey(e.kind)},
                                   {"name", e.name},
                                   {"version", e.version.text},
                                   {"uuid", e.uuid},
                                   // As the file system spells them, escaped where they
                                   // are not UTF-8: `remove` takes the same form back.
                                   {"folder", Printable(Folder(e))},
                                   {"path", Printable(e.path.string())},
                                   {"size", e.sizeOnDisk}};
            // The key is present only for a broken pack, so a reader of the JSON can test for it.
            if (e.Broken()) item["problem"] = e.problem;
            list.push_back(std::move(item));
        }
        // By default dump throws on a string that is not UTF-8; the replace handler writes a
        // replacement character, so one badly encoded name cannot lose the whole list.
        out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return 0;
    }
    // Comes after the JSON branch, so with --json an empty folder still gives a valid empty array,
    // not this sentence.
    if (entries.empty()) {
        out << "Nothing is installed in " << Printable(games.string()) << "\n";
        return 0;
    }
    std::vector<std::vector<std::string>> rows;
    // The last column has no heading; it holds the problem of a broken pack and is empty for the
    // others.
    rows.push_back({"KIND", "NAME", "VERSION", "UUID", "FOLDER", "SIZE", ""});
    std::size_t broken = 0;
    for (const auto& e : entries) {
        if (e.Broken()) ++broken;
        rows.push_back({desktop::PackLabel(e.kind), Printable(e.name),
                        e.version.text.empty() ? "-" : Printable(e.version.text),
                        e.uuid.empty() ? "-" : e.uuid, Printable(Folder(e)),
                        l10n::ByteSizeText(e.sizeOnDisk),
                        e.Broken() ? "broken: " + Printable(e.problem) : ""});
    }
    // Sized from the heading row, so each later row must have the same number of cells.
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Each column is as wide as its widest cell plus 2: a cell of width 4 in a column of 9
            // gets 7 spaces. The subtraction cannot wrap, as the widths cover these same rows. No
            // padding goes before an empty cell, so the row of an intact pack has no trailing
            // spaces after its size.
            if (i + 1 < row.size() && !row[i + 1].empty())
                line += std::string(widths[i] - Width(row[i]) + 2, ' ');
        }
        out << line << "\n";
    }
    out << entries.size() << (entries.size() == 1 ? " pack" : " packs") << " in "
        << Printable(games.string());
    if (broken) out << " (" << broken << " broken)";
    out << "\n";
    return 0;
}

int RunRemoveCommand(const fs::path& gamesIn, const std::string& what, std::ostream& out,
                     std::ostream& err, const desktop::TrashOptions& options) {
    using Status = desktop::RemoveOutcome::Status;
    const fs::path games = GamesOrDefault(gamesIn);
    if (!CheckGames(games, "remove", err)) return 1;
    const QuietLog quiet;
    const auto outcome = desktop::RemoveInstalled(games, what, options);
    // Printed before the outcome is looked at, so the user learns what settling did even when the
    // removal itself is refused.
    PrintLeftovers("remove", outcome.leftovers, err);
    switch (outcome.status) {
        case Status::NotFound:
            err << "maroway remove: nothing installed in " << Printable(games.string())
                << " has the uuid or folder '" << Printable(what)
                << "' (maroway list shows what is there)\n";
            return 1;
        // The matches are printed as kind folder and pack folder, a form the command accepts, so
        // the user can copy one back to pick a single pack.
        case Status::Ambiguous:
            err << "maroway remove: '" << Printable(what)
                << "' names several installed packs; give one of:";
            for (const auto& e : outcome.matches) err << " " << Printable(Folder(e));
            err << "\n";
            return 1;
        case Status::Failed:
            err << "maroway remove: " << Printable(outcome.trash.error) << "\n";
            return 1;
        // The one status that leaves the switch; the others have returned 1 by now.
        case Status::Removed: break;
    }
    // Relies on a successful removal reporting its pack as the first match.
    const auto& entry = outcome.matches.front();
    out << desktop::PackLabel(entry.kind) << " \"" << Printable(entry.name) << "\""
        << (entry.version.text.empty() ? "" : " " + Printable(entry.version.text)) << " ("
        << Printable(Folder(entry))
        << ") moved to the trash: " << Printable(outcome.trash.trashed.string()) << "\n";
    return 0;
}
