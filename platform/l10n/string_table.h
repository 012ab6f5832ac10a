// A table of localised strings: one row per key, one column per locale.
//
// CSV layout (what common translation tools export): a header row whose first field is "keys",
// then one column per locale code; every further row is a key and its texts. Columns whose header
// is not a locale code (see Locale::IsLocaleCode: "comment", "notes", "Context", empty) are ignored.
// Loading is all or nothing: a ragged row, a bad quote, an empty or duplicate key, a duplicate
// locale column, a missing "keys" header or a table without locale columns throws CsvError with the
// file and line, and no table is made.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/l10n/csv_reader.h"

namespace l10n {

class StringTable {
public:
    StringTable() = default;

    static StringTable FromCsv(std::string_view text, std::string_view source);
    // Throws CsvError (line 0) when the file cannot be read.
    static StringTable LoadFile(const std::filesystem::path& path);

    // Locale codes in column order.
    const std::vector<std::string>& LocaleCodes() const { return localeCodes_; }
    // The entry, possibly empty; null when the key or the locale is absent.
    const std::string* Find(std::string_view key, std::string_view localeCode) const;
    bool HasKey(std::string_view key) const;
    std::size_t KeyCount() const { return rows_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<std::string> localeCodes_;
    std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> rows_;
};

}  // namespace l10n
