// What the fuzz targets share: a scratch folder of their own and a quiet log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzz {

// A folder made once per process (in /dev/shm when there is one, for speed), removed at exit.
const std::filesystem::path& ScratchFolder();

// Writes bytes to path, replacing it; aborts when that fails (the harness is broken, not the input).
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// True when folder holds nothing.
bool IsEmptyFolder(const std::filesystem::path& folder);

// Fuzz inputs as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property of the code under test does not hold: say which and abort, so libFuzzer keeps the
// input as a crash.
[[noreturn]] void Violated(const char* what);

}  // namespace fuzz
