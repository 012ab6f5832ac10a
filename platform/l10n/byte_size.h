// A byte count as people read it, in powers of 1024: "512 B", "1.5 KB", "20 MB" (one decimal
// below ten). The unit names and the decimal mark are the language's; English ones by default.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace l10n {

struct ByteUnits {
    std::array<std::string, 5> names{"B", "KB", "MB", "GB", "TB"};
    std::string decimalMark = ".";
};

std::string ByteSizeText(std::uint64_t bytes, const ByteUnits& units = {});

}  // namespace l10n
