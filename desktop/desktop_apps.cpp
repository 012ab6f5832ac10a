#include "desktop/desktop_apps.h"

#include "engine/paths.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace desktop {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path Home() { return Env("HOME"); }


std::vector<fs::path> DataDirs() {
    std::string dirs = Env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::vector<fs::path> out;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir.front() == '/') out.emplace_back(dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

std::mutex childrenMutex;
std::vector<pid_t> children;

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
    const fs::path flatpak = Home() / ".var/app/io.mrarm.mcpelauncher/data/mcpelauncher/games/com.mojang";
    std::error_code ec;
    if (fs::is_directory(native, ec)) return native;
    if (fs::is_directory(flatpak, ec)) return flatpak;
    return native;
}

std::optional<fs::path> DesktopApps::FindDesktopEntry(const std::string& id) {
    std::string file = id;
    if (!file.ends_with(".desktop")) file += ".desktop";
    if (file.size() == 8 || file.front() == '.' || file.size() > 255) return std::nullopt;
    for (char c : file) {
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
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

std::optional<fs::path> DesktopApps::FindProgram(const std::string& name) {
    const std::string path = Env("PATH").empty() ? "/usr/local/bin:/usr/bin:/bin" : Env("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t colon = path.find(':', start);
        const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

std::string DesktopApps::Spawn(const std::vector<std::string>& argv) {
    ReapChildren();
    if (argv.empty()) return "nothing to start";
    const auto program = FindProgram(argv[0]);
    if (!program) return argv[0] + " is not installed";
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ);
    if (err != 0) return argv[0] + " could not be started: " + std::strerror(err);
    std::lock_guard lock(childrenMutex);
    children.push_back(pid);
    return {};
}

bool DesktopApps::HasDisplay() { return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty(); }

}  // namespace desktop
