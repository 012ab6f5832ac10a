// What the zip reader's parts share: reading at an offset, the libzip view of the archive, and
// the message texts.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/safe_path.h"

struct zip;

namespace desktop::zip_internal {

// Reads exactly `size` bytes at `offset`; false when the file ends first.
bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t size);

// libzip's view of the archive between `begin` and `end` of the file, read with pread so that
// several threads can each have one; null with `error` set when libzip refuses it.
zip* OpenLibzip(int fd, std::uint64_t begin, std::uint64_t end, int flags, std::string& error);

inline const std::string kFixedVersion = " Ask its author for a fixed version.";
inline const std::string kDownloadAgain =
    " Download the file again; if that does not help, ask its author for a fixed version.";

std::string SizeText(std::uint64_t bytes);
std::string NotZipText(const std::string& shown);
std::string TruncatedText(const std::string& shown);
std::string DamagedDirectoryText(const std::string& shown);
// What is wrong with a refused entry name and what to do about it, as one sentence or two.
std::string NameText(const NameCheck& check);

}  // namespace desktop::zip_internal
