// A table of localised strings: one row per key, one column per locale.
//
// CSV layout (what common translation tools export): a header row whose first field is "keys",
// then one column per locale code; every further row is a key and its texts. Columns whose header
// is not a locale code (see Locale::IsLocaleCode: "comment", "notes", "Context", empty) are ignored.
// Blank rows (",,,", as spreadsheets export them) are skipped. Loading is all or nothing: a ragged
// row, a bad quote, an empty or duplicate key, a duplicate locale column, a missing "keys" header or
// a table without locale columns throws CsvError with the file and line, and no table is made.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/l10n/csv_reader.h"

namespace l10n {

// A table file as read, with every problem found in it: the one reading both the app's loader and
// a pack checker (which adds rules of its own, row by row) rely on.
struct CsvTable {
    struct Row {
        int line = 0;
        std::string key;
        std::vector<std::string> texts;  // one per locale, in the order of localeCodes
    };
    std::vector<std::string> localeCodes;  // column order, normalised ("pt_BR" is "pt-BR")
    std::vector<Row> rows;                 // file order; rows with a problem are left out
    std::vector<CsvError> problems;        // file order
};

CsvTable ReadCsvTable(std::string_view text, std::string_view source);

class StringTable {
public:
    StringTable() = default;

    static StringTable FromCsv(std::string_view text, std::string_view source);
    // Throws the first of the table's problems, if it has any.
    static StringTable FromTable(CsvTable table);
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
