/*
 * Checks the text made from a byte count, in the default English units and in a unit set with its
 * own names and decimal mark, from zero to past the largest unit.
 */
#include "platform/l10n/byte_size.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteSize, UnitsStepAtPowersOf1024WithOneDecimalBelowTen) {
    const l10n::ByteUnits russian{{"Б", "КБ", "МБ", "ГБ", "ТБ"}, ","};
    const struct {
        std::uint64_t bytes;
        const char* english;
        const char* inRussian;
    } cases[] = {
        {0, "0 B", "0 Б"},
        {1023, "1023 B", "1023 Б"},
        {1024, "1.0 KB", "1,0 КБ"},
        {1536, "1.5 KB", "1,5 КБ"},
        {10 * 1024, "10 KB", "10 КБ"},
        {5ull << 30, "5.0 GB", "5,0 ГБ"},
        {1ull << 50, "1024 TB", "1024 ТБ"},  // the largest unit goes on counting
    };
    // 1536 / 1024 is 1.5 and keeps its decimal; 10 * 1024 reaches ten and loses it.
    for (const auto& c : cases) {
        EXPECT_EQ(l10n::ByteSizeText(c.bytes), c.english) << c.bytes;
        EXPECT_EQ(l10n::ByteSizeText(c.bytes, russian), c.inRussian) << c.bytes;
    }
}

}  // namespace
