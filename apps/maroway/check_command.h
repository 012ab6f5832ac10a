// `maroway check [--pack DIR]`: checks a pack for its maker without running it.
#pragma once

#include <filesystem>
#include <iosfwd>

// Prints each problem with its file, then a summary line; returns 0 when there is none, 1 otherwise.
int RunCheckCommand(const std::filesystem::path& pack, std::ostream& out);
