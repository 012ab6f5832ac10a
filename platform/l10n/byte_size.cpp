/*
 * Turns a byte count into short text by dividing by 1024 until the value drops below that or the
 * unit names run out, then puts in the language's decimal mark.
 */
#include "platform/l10n/byte_size.h"

#include <cstdio>

namespace l10n {

std::string ByteSizeText(std::uint64_t bytes, const ByteUnits& units) {
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // 1536 divides once to 1.5, giving "1.5 KB"; the last unit name takes whatever is left.
    while (value >= 1024 && unit + 1 < units.names.size()) {
        value /= 1024;
        ++unit;
    }
    char number[32];
    if (unit == 0)
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(number, sizeof number, value < 10 ? "%.1f" : "%.0f", value);
    std::string text = number;
    if (const auto dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, units.decimalMark);
    return text + " " + units.names[unit];
}

}  // namespace l10n
