// What the importer tells the user when the disk, the kernel or memory says no: the cause in words
// and the one thing to do about it. A cause gets only advice that fits it ("free some disk space"
// is for a full disk, never for a name that is too long).
#pragma once

#include <filesystem>
#include <string>

namespace desktop {

// The advice for a failed file-system call's errno, as one sentence ending in a full stop.
std::string DiskAdvice(int err);

// "Could not write "PATH": <reason>. <advice>"
std::string WriteError(const std::filesystem::path& path, int err);

// A name in the pack that the target folder's file system cannot hold beside another one (it does
// not tell letter case apart): EEXIST, ENOTDIR or EISDIR while unpacking into a fresh folder.
std::string CaseClashError(const std::filesystem::path& path, int err);

// The import ran out of memory: names the process's memory limit when one is set (raising it is
// what helps then), else asks to close other programs.
std::string OutOfMemoryError();

}  // namespace desktop
