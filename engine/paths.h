// Where the app keeps its files.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

struct Paths {
    std::filesystem::path persistentDataFolder;  // XDG data home + app identifier, or a setting
    std::filesystem::path assetsFolder;          // the pack
    std::string applicationIdentifier;           // from the pack
};

// Writes data to path atomically and durably: a temporary file beside it, flushed, renamed over,
// then the folder flushed. Returns an error text, empty on success; nothing half-written remains.
std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view data);
// Flushes a folder's entry table (after a rename into it). Returns an error text, empty on success.
std::string SyncFolder(const std::filesystem::path& folder);

}  // namespace engine
