/*
 * Works out the app's data folder and replaces files so that the target holds either its old or
 * its new content. A write goes to a temporary file beside the target, is flushed, renamed over
 * it, and ends with a flush of the folder. The temporary's name carries the writer's process id,
 * which a later sweep parses back to tell dead writers from running ones. The name is built in one
 * function and matched in two others, so its format must change in all of them together.
 */
#include "engine/paths.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

// Reads errno, so call it before any cleanup such as close or unlink can overwrite the cause.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Digits as CreateFileBeside writes a number: at least one, no leading zero but in "0".
bool IsNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (text[0] != '0' || text.size() == 1);
}

// The writer's id when name is exactly "<prefix><pid>-<n>", else 0.
pid_t WriterOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    // The prefix already ends in a dash, so ".a.tmp-412-7" leaves "412-7" here and yields 412;
    // "412-7-1" fails, as "7-1" is no number.
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return 0;
    const auto pidText = name.substr(0, dash);
    if (!IsNumber(pidText) || !IsNumber(name.substr(dash + 1))) return 0;
    pid_t pid = 0;
    // IsNumber does not limit the length: digits too large for pid_t give an error here and so 0.
    const auto [ptr, err] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    return err == std::errc() && ptr == pidText.data() + pidText.size() ? pid : 0;
}

}  // namespace

std::filesystem::path XdgDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share";
    return {};
}

std::filesystem::path DefaultPersistentDataFolder(const std::string& applicationIdentifier) {
    const std::string& id = applicationIdentifier;
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
        id.find('\0') != std::string::npos)
        return {};
    std::filesystem::path base = XdgDataHome();
    // An empty base is returned as it is, since joining it would give a path relative to the
    // working directory.
    return base.empty() ? base : base / id;
}

std::string SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Errno("cannot open folder " + folder.string());
    std::string error;
    // EINVAL means the descriptor does not support syncing, so it does not count as a failure.
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = Errno("cannot flush folder " + folder.string());
    ::close(fd);
    return error;
}

// Signal 0 only probes. Zero and negative ids are ruled out first because kill would take them as
// process groups.
bool ProcessExists(pid_t pid) {
    // EPERM: it exists but belongs to someone else.
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

LeftoverSweep RemoveFilesLeftBeside(const std::filesystem::path& target, std::string_view kind) {
    LeftoverSweep sweep;
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += '.';
    prefix += kind;
    prefix += '-';
    const auto folder = target.parent_path();
    std::error_code ec;
    // A folder that cannot be listed ends the loop through ec, with no entry in errors.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        const pid_t pid = WriterOf(it->path().filename().string(), prefix);
        if (pid <= 0 || (pid != ::getpid() && ProcessExists(pid))) continue;
        std::error_code typeError;
        // is_regular_file follows links, so a link to a regular file needs its own test.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError))
            continue;  // never made by us
        const auto path = folder / it->path().filename();
        std::error_code removeError;
        // False without an error means the file was already gone, so neither list gets it.
        if (std::filesystem::remove(path, removeError))
            sweep.removed.push_back(path);
        else if (removeError)
            sweep.errors.push_back("cannot remove " + path.string() + ": " + removeError.message());
    }
    return sweep;
}

int CreateFileBeside(const std::filesystem::path& target, std::string_view kind,
                     std::filesystem::path& created) {
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about chained operator+.
        std::string name = ".";
        name += target.filename().string();
        name += '.';
        name += kind;
        name += '-';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter++);
        created = target.parent_path() / name;
        // O_EXCL refuses an existing name, so two writers cannot share a file; only that refusal
        // leads to another number.
        fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view data) {
    const auto folder = path.parent_path();
    // Beside the target, so the rename stays within one file system and is atomic.
    std::filesystem::path temp;
    const int fd = CreateFileBeside(path, "tmp", temp);
    if (fd < 0) return Errno("cannot create " + temp.string());
    std::string error;
    // One write may take only part: of 10 bytes, 4 then 6. Empty data skips the loop and leaves an
    // empty file.
    for (std::size_t done = 0; done < data.size() && error.empty();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = Errno("cannot write " + temp.string());
        else
            done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the target's name on incomplete data.
    if (error.empty() && ::fsync(fd) != 0) error = Errno("cannot flush " + temp.string());
    if (::close(fd) != 0 && error.empty()) error = Errno("cannot close " + temp.string());
    if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0)
        error = Errno("cannot rename " + temp.string() + " to " + path.string());
    if (!error.empty()) {
        ::unlink(temp.c_str());
        return error;
    }
    // An error from here comes after the rename: path already has the new data, but the new entry
    // may not survive a crash.
    return SyncFolder(folder);
}

}  // namespace engine
