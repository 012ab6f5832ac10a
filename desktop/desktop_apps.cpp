#include "desktop/desktop_apps.h"

#include "engine/paths.h"
#include "platform/native/addon_files.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

extern char** environ;

namespace desktop {

namespace fs = std::filesystem;

namespace {

// getenv gives null for an unset variable, and a std::string cannot be built from null. Callers
// therefore see unset and empty as the same thing.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path Home() { return Env("HOME"); }

// The absolute folders of a colon-separated list, appended to `out`; relative ones are ignored, as
// the base directory rules say.
void AppendAbsoluteDirs(const std::string& dirs, std::vector<fs::path>& out) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t colon = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir.front() == '/') out.emplace_back(dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
}

std::vector<fs::path> DataDirs() {
    std::string dirs = Env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::vector<fs::path> out;
    AppendAbsoluteDirs(dirs, out);
    return out;
}

std::mutex childrenMutex;
std::vector<pid_t> children;

// With WNOHANG, waitpid gives 0 while a child still runs, its pid once it has ended and -1 when it
// cannot be waited for, so anything but a running child leaves the list. Without this, ended
// children would stay zombies until this process exits.
void ReapChildren() {
    std::lock_guard lock(childrenMutex);
    std::erase_if(children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

fs::path DesktopApps::DefaultGamesDir() {
    // Without a home folder there is no launcher folder to find; never look relative to the
    // working folder.
    const fs::path dataHome = engine::XdgDataHome();
    if (dataHome.empty()) return {};
    const fs::path native = dataHome / "mcpelauncher/games/com.mojang";
    const fs::path flatpak =
        Home() / ".var/app/io.mrarm.mcpelauncher/data/mcpelauncher/games/com.mojang";
    std::error_code ec;
    if (fs::is_directory(native, ec)) return native;
    if (fs::is_directory(flatpak, ec)) return flatpak;
    return native;
}

fs::path DesktopApps::GamesDir(const fs::path& configured) {
    return configured.empty() ? DefaultGamesDir() : configured;
}

std::optional<fs::path> DesktopApps::FindDesktopEntry(const std::string& id) {
    std::string file = id;
    if (!file.ends_with(".desktop")) file += ".desktop";
    // An id that starts with '-' would read as an option of the launcher it is handed to.
    if (file.size() == 8 || file.front() == '.' || file.front() == '-' || file.size() > 255)
        return std::nullopt;
    for (char c : file) {
        const bool ok =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    std::vector<fs::path> roots;
    if (fs::path home = engine::XdgDataHome(); !home.empty()) roots.push_back(std::move(home));
    for (auto& dir : DataDirs()) roots.push_back(std::move(dir));
    std::error_code ec;
    for (const auto& root : roots) {
        const fs::path entry = root / "applications" / file;
        if (fs::is_regular_file(entry, ec)) return entry;
    }
    return std::nullopt;
}

// Empty parts of PATH are skipped instead of standing for the working folder. An absolute name
// replaces the folder it is joined to, so "/opt/x/run" is tested as it stands.
std::optional<fs::path> DesktopApps::FindProgram(const std::string& name) {
    const std::string path = Env("PATH").empty() ? "/usr/local/bin:/usr/bin:/bin" : Env("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t colon = path.find(':', start);
        const std::string dir =
            path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

// Success means the process was created; how it ends later is not reported. The program is
// resolved here first, so a missing one gets its own message.
std::string DesktopApps::Spawn(const std::vector<std::string>& argv) {
    ReapChildren();
    if (argv.empty()) return "nothing to start";
    const auto program = FindProgram(argv[0]);
    if (!program) return argv[0] + " is not installed";
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the spawn call. The list must end
    // with a null pointer, and its first element stays the name as given, not the path found.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int err = posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ);
    if (err != 0) return argv[0] + " could not be started: " + std::strerror(err);
    // The same mutex is taken inside ReapChildren. It is not recursive, so taking this lock before
    // that call would deadlock.
    std::lock_guard lock(childrenMutex);
    children.push_back(pid);
    return {};
}

bool DesktopApps::HasDisplay() {
    return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty();
}

}  // namespace desktop

// ---- file type handlers ---------------------------------------------------------------------------

namespace desktop {

namespace {

// The groups and keys of a desktop entry or mimeapps.list file: group -> key -> value.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

// Gives nothing for a missing, irregular or unopenable file, or one above 1 MiB (1 << 20 bytes). A
// failed file_size returns the largest possible value and so is refused by the same test.
std::optional<KeyFile> ReadKeyFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > (1 << 20)) return std::nullopt;
    std::ifstream in(path);
    if (!in) return std::nullopt;
    KeyFile file;
    std::string line, group;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // For "[Desktop Entry]" the bracket is found at 14, so 13 characters are taken from
            // position 1. Without a closing bracket the rest of the line is the name.
            group = line.substr(
                1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
            continue;
        }
        const auto eq = line.find('=');
        // Lines before the first group header belong to no group and are dropped.
        if (eq == std::string::npos || group.empty()) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // emplace keeps the first value when a key repeats, and a group that appears twice is
        // merged. Translated keys such as "Name[de]" stay separate keys, so looking up "Name"
        // finds the untranslated one.
        file[group].emplace(std::move(key), std::move(value));
    }
    return file;
}

// Empty items vanish, so "a;;b;" gives a and b, and the usual closing semicolon adds nothing.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t semi = value.find(';', start);
        if (semi == std::string::npos) semi = value.size();
        if (semi > start) out.push_back(value.substr(start, semi - start));
        start = semi + 1;
    }
    return out;
}

// A missing group, a missing key and an empty value all come back as an empty string.
std::string Get(const KeyFile& file, const std::string& group, const std::string& key) {
    const auto g = file.find(group);
    if (g == file.end()) return {};
    const auto k = g->second.find(key);
    return k == g->second.end() ? std::string() : k->second;
}

std::vector<fs::path> ConfigDirs() {
    std::vector<fs::path> out;
    const std::string home = Env("XDG_CONFIG_HOME");
    if (!home.empty() && home.front() == '/')
        out.emplace_back(home);
    else if (!Home().empty())
        out.push_back(Home() / ".config");
    std::string dirs = Env("XDG_CONFIG_DIRS");
    if (dirs.empty()) dirs = "/etc/xdg";
    AppendAbsoluteDirs(dirs, out);
    return out;
}

// The user's own folder comes first, in the same order FindDesktopEntry searches. DefaultHandler
// depends on that match when it decides which of two equal ids hides the other.
std::vector<fs::path> ApplicationDirs() {
    std::vector<fs::path> out;
    if (fs::path home = engine::XdgDataHome(); !home.empty()) out.push_back(home / "applications");
    for (const auto& dir : DataDirs()) out.push_back(dir / "applications");
    return out;
}

// The mimeapps.list files in the order they count: per folder, the current desktops' own first.
std::vector<fs::path> MimeAppsLists() {
    std::vector<std::string> desktops;
    // The variable separates names with colons; turning them into semicolons lets SplitList do the
    // work. "ubuntu:GNOME" leads to ubuntu-mimeapps.list, gnome-mimeapps.list and then
    // mimeapps.list in each folder.
    for (auto& d : SplitList([] {
             std::string v = Env("XDG_CURRENT_DESKTOP");
             std::replace(v.begin(), v.end(), ':', ';');
             return v;
         }())) {
        for (auto& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        desktops.push_back(d);
    }
    std::vector<fs::path> folders = ConfigDirs();
    for (auto& dir : ApplicationDirs()) folders.push_back(std::move(dir));
    std::vector<fs::path> out;
    for (const auto& folder : folders) {
        for (const auto& d : desktops) out.push_back(folder / (d + "-mimeapps.list"));
        out.push_back(folder / "mimeapps.list");
    }
    return out;
}

// The first word of an Exec line, with its quotes undone.
std::string ExecProgram(const std::string& exec) {
    std::string word;
    std::size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') ++i;
    // A quoted program may hold spaces: "/opt/my app/run" %f gives /opt/my app/run. Inside the
    // quotes a backslash makes the next character literal, even a quote. If the closing quote is
    // absent, the word runs to the end.
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
        return word;
    }
    while (i < exec.size() && exec[i] != ' ') word += exec[i++];
    return word;
}

// Turns an id into a handler, or nothing when its entry is missing, unreadable, hidden or fails
// its TryExec test. A missing Exec is not a reason to refuse: the program is then empty, which
// IsThisApp answers with false.
std::optional<DesktopApps::Handler> LoadHandler(const std::string& id) {
    const auto entry = DesktopApps::FindDesktopEntry(id);
    if (!entry) return std::nullopt;
    const auto file = ReadKeyFile(*entry);
    if (!file) return std::nullopt;
    const std::string group = "Desktop Entry";
    if (Get(*file, group, "Hidden") == "true") return std::nullopt;
    if (const std::string tryExec = Get(*file, group, "TryExec"); !tryExec.empty()) {
        // An absolute TryExec is tested directly, a bare name is looked up in PATH.
        const bool found = tryExec.front() == '/' ? access(tryExec.c_str(), X_OK) == 0
                                                  : DesktopApps::FindProgram(tryExec).has_value();
        if (!found) return std::nullopt;
    }
    DesktopApps::Handler handler;
    // Taken from the file found, so the id carries its suffix even when the caller left it out.
    handler.id = entry->filename().string();
    handler.entry = *entry;
    handler.name = Get(*file, group, "Name");
    if (handler.name.empty()) handler.name = handler.id;
    handler.program = ExecProgram(Get(*file, group, "Exec"));
    return handler;
}

// Gives ids one spelling, so that "a" in one list and "a.desktop" in another compare equal in the
// removed set.
std::string Id(std::string id) { return id.ends_with(".desktop") ? id : id + ".desktop"; }

}  // namespace

std::string DesktopApps::AddonMimeType(const fs::path& file) {
    if (!native::IsAddonFileName(file.string())) return {};
    return "application/x-" + native::LowerExtension(file.string()).substr(1);
}

// Works in three rounds: defaults of the lists, then added associations, then installed entries. A
// default found in any list beats an added association from an earlier list, which is why
// additions are collected here and tried after the loop. An id that does not load is passed over
// and the search goes on.
std::optional<DesktopApps::Handler> DesktopApps::DefaultHandler(const std::string& mimeType) {
    if (mimeType.empty()) return std::nullopt;
    std::set<std::string> removed;
    std::vector<std::string> added;
    for (const auto& list : MimeAppsLists()) {
        const auto file = ReadKeyFile(list);
        if (!file) continue;
        // A list's own removals do not hide its own defaults, only those of the lists after it.
        for (const auto& id : SplitList(Get(*file, "Default Applications", mimeType)))
            if (!removed.count(Id(id)))
                if (auto handler = LoadHandler(id)) return handler;
        // Additions are filtered by the removals of earlier lists, before this list's own removals
        // are recorded. An id added by the first list thus survives a removal in the second, but
        // not the other way round.
        for (const auto& id : SplitList(Get(*file, "Added Associations", mimeType)))
            if (!removed.count(Id(id))) added.push_back(Id(id));
        for (const auto& id : SplitList(Get(*file, "Removed Associations", mimeType)))
            removed.insert(Id(id));
    }
    for (const auto& id : added)
        if (auto handler = LoadHandler(id)) return handler;
    std::set<std::string> seen;
    for (const auto& dir : ApplicationDirs()) {
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".desktop") entries.push_back(it->path());
        // Directory order is unspecified; sorting makes the choice between several suitable
        // entries repeatable.
        std::sort(entries.begin(), entries.end());
        for (const auto& path : entries) {
            const std::string id = path.filename().string();
            // An entry of the same id earlier in the search path hides this one.
            if (!seen.insert(id).second || removed.count(id)) continue;
            // The type is checked on this file first, so the fuller checks in LoadHandler run just
            // for entries that list it.
            const auto file = ReadKeyFile(path);
            if (!file) continue;
            const auto types = SplitList(Get(*file, "Desktop Entry", "MimeType"));
            if (std::find(types.begin(), types.end(), mimeType) == types.end()) continue;
            if (auto handler = LoadHandler(id)) return handler;
        }
    }
    return std::nullopt;
}

// The name test comes first and needs no lookup. Otherwise the program is resolved as Spawn would
// and compared with the running executable by file identity, so a symbolic link to it also counts.
// A program that cannot be found gives false.
bool DesktopApps::IsThisApp(const Handler& handler) {
    if (handler.program.empty()) return false;
    if (fs::path(handler.program).filename() == "maroway") return true;
    const fs::path program = handler.program.front() == '/'
                                 ? fs::path(handler.program)
                                 : FindProgram(handler.program).value_or(fs::path());
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return !ec && !program.empty() && fs::equivalent(program, self, ec);
}

}  // namespace desktop
