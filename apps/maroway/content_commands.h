// `maroway list [--games-dir DIR] [--json]` and `maroway remove UUID|FOLDER [--games-dir DIR]`:
// what is installed in the game's data folder, and taking one pack out of it to the trash.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "desktop/installed_content.h"
#include "desktop/safe_path.h"
#include "desktop/trash.h"

// What the content commands share.
namespace cli {
// A text from a file anyone may have written, its control characters shown escaped.
using desktop::Printable;
// Display width in characters.
std::size_t Width(const std::string& text);
// "resource_packs/Foo"
std::string Folder(const desktop::InstalledEntry& e);
// The launcher's games folder when `games` is empty.
std::filesystem::path GamesOrDefault(const std::filesystem::path& games);
// False, with the reason on `err`, when there is no games folder to work in.
bool CheckGames(const std::filesystem::path& games, const char* command, std::ostream& err);
// Settling logs what it did, and the log echoes to the console outside an engine: a command
// prints those lines itself, once, while one of these stands.
struct QuietLog {
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};
// What settling the games folder did, before what the command itself says.
void PrintLeftovers(const char* command, const desktop::LeftoverReport& report, std::ostream& err);
}  // namespace cli

// Prints one line per installed pack (kind, name, version, uuid, folder, size) and a summary, or a
// JSON array with --json; returns 0, or 1 when there is no games folder to read. An empty
// `games` means the launcher's folder.
int RunListCommand(const std::filesystem::path& games, bool json, std::ostream& out,
                   std::ostream& err);

// Moves the pack named by its uuid or its folder to the trash; returns 0, or 1 with the reason.
int RunRemoveCommand(const std::filesystem::path& games, const std::string& what, std::ostream& out,
                     std::ostream& err, const desktop::TrashOptions& options = {});
