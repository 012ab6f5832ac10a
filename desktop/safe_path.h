// Names that come from outside (archive entries, save names) turned into paths that stay where
// they are put. Archive names are checked, never repaired: a name that could point elsewhere
// rejects the whole archive.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// Splits an archive entry name into its path components. Returns an error text naming what is
// wrong (empty on success): absolute paths, drive letters, "..", backslashes, NUL and other
// control characters, empty components. "." components are dropped; a trailing '/' marks a
// folder and is not a component.
std::string SplitEntryName(std::string_view rawName, std::vector<std::string>& components);

// One safe path component from a free text (a save name, a pack's display name): formatting
// codes, separators, control characters and leading dots removed, length bounded on a UTF-8
// boundary. Empty when nothing usable is left.
std::string SafeComponent(std::string_view text);

// True when `path` lies inside `base`, compared by whole components after normalisation, so
// "/a/packs-evil" is not inside "/a/packs".
bool IsWithin(const std::filesystem::path& base, const std::filesystem::path& path);

}  // namespace desktop
