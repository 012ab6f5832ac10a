// Where the app keeps its files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Paths {
    std::filesystem::path persistentDataFolder;  // XDG data home + app identifier, or a setting
    std::filesystem::path assetsFolder;          // the pack
    std::string applicationIdentifier;           // from the pack
};

// $XDG_DATA_HOME when it is absolute (relative values are ignored, as the XDG rules say), else
// ~/.local/share; empty when no home folder is known.
std::filesystem::path XdgDataHome();

// XdgDataHome() joined with the application identifier. Empty when the identifier is not one
// plain file name or no home folder is known.
std::filesystem::path DefaultPersistentDataFolder(const std::string& applicationIdentifier);

// Creates a new empty file beside target, named ".<target name>.<kind>-<pid>-<n>", for writing,
// and sets `created` to its path. A name already taken is a file left by a crashed process that had
// this same id (a sandbox hands out the same few ids): it is passed by, not taken as a failure.
// Returns the descriptor, or -1 with errno set.
int CreateFileBeside(const std::filesystem::path& target, std::string_view kind,
                     std::filesystem::path& created);

// Whether a process with this id exists, whoever runs it: one of another user counts too.
bool ProcessExists(pid_t pid);

struct LeftoverSweep {
    std::vector<std::filesystem::path> removed;
    std::vector<std::string> errors;  // leftovers that could not be removed, each with why
};

// Removes the files CreateFileBeside(target, kind) made whose writer process is gone, as a process
// killed mid-write leaves them. This process's own count as gone (an earlier process that had the
// same id left them), so call it only while none of its own is under way. Files of a running
// process and any other name are left alone.
LeftoverSweep RemoveFilesLeftBeside(const std::filesystem::path& target, std::string_view kind);

// Writes data to path atomically and durably: a temporary file beside it, flushed, renamed over,
// then the folder flushed. Returns an error text, empty on success; nothing half-written remains.
std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view data);
// Flushes a folder's entry table (after a rename into it). Returns an error text, empty on success.
std::string SyncFolder(const std::filesystem::path& folder);

}  // namespace engine
