// The desktop around us: where the game keeps its data, which apps are installed (by desktop
// entry id in the XDG applications folders), and starting programs without a shell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class DesktopApps {
public:
    // The Linux community launcher's com.mojang folder: under the XDG data home, else its Flatpak
    // location. The first that exists; the XDG one when neither does.
    static std::filesystem::path DefaultGamesDir();
    // `configured`, or the default when it is empty.
    static std::filesystem::path GamesDir(const std::filesystem::path& configured);

    // The desktop entry file of `id` ("org.example.App" or "org.example.App.desktop"), searched
    // in $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS. Ids with path separators or
    // other characters outside the desktop entry id alphabet, or starting with '-', find nothing.
    static std::optional<std::filesystem::path> FindDesktopEntry(const std::string& id);

    // Starts argv[0] (searched in PATH) with the arguments as given: no shell, nothing is
    // interpreted. Returns an error text, empty on success. Children are reaped on later calls.
    static std::string Spawn(const std::vector<std::string>& argv);
    static std::optional<std::filesystem::path> FindProgram(const std::string& name);

    static bool HasDisplay();

    // The app the desktop opens a file of `mimeType` with, as the XDG MIME applications rules say:
    // the defaults of each mimeapps.list ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the
    // applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS), then their added associations,
    // then any installed desktop entry listing the type; entries removed by a mimeapps.list, hidden
    // entries and those whose TryExec program is missing do not count. Files are read, nothing runs.
    struct Handler {
        std::string id;               // "org.example.Launcher.desktop"
        std::filesystem::path entry;  // its desktop entry file
        std::string name;             // Name=, for the user
        std::string program;          // the first word of Exec=
    };
    static std::optional<Handler> DefaultHandler(const std::string& mimeType);
    // The MIME type of an add-on file by its extension (any case); empty for other files.
    static std::string AddonMimeType(const std::filesystem::path& file);
    // Whether the handler runs this program (the same file, or another build named maroway).
    static bool IsThisApp(const Handler& handler);
};

}  // namespace desktop
