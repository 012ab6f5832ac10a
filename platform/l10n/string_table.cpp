/*
 * Builds an immutable-looking grid of texts from CSV and answers lookups by key and locale code.
 * FromCsv checks the header, maps locale columns to CSV columns, then checks and copies each row;
 * a throw on the way discards the local table. A row's values stand in the same order as
 * localeCodes_, and Find relies on this to use one index for both.
 */
#include "platform/l10n/string_table.h"

#include <fstream>
#include <sstream>

#include "platform/l10n/locale.h"

namespace l10n {

namespace {

// Strips spaces and tabs only. Used on header fields; keys and texts are kept as written.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool AllEmpty(const std::vector<std::string>& fields) {
    for (const auto& f : fields)
        if (!f.empty()) return false;
    return true;
}

}  // namespace

StringTable StringTable::FromCsv(std::string_view text, std::string_view sourceView) {
    const std::string source(sourceView);
    const std::vector<CsvRecord> records = ParseCsv(text, source);
    if (records.empty())
        throw CsvError(source, 1, "empty file: expected a header row starting with \"keys\"");

    const CsvRecord& header = records.front();
    // fields[0] exists because the parser gives a record at least one field.
    if (Trim(header.fields[0]) != "keys")
        throw CsvError(source, header.line,
                       "the first header must be \"keys\", found \"" + header.fields[0] + "\"");

    StringTable table;
    // For the header "keys,comment,en,ru", localeCodes_ is {en, ru} and columnOf is {2, 3}.
    std::vector<int> columnOf;  // locale index -> CSV column
    for (std::size_t col = 1; col < header.fields.size(); ++col) {
        const std::string name = Trim(header.fields[col]);
        if (!Locale::IsLocaleCode(name)) continue;  // a comment or notes column
        const std::string code = Locale::FromCode(name).code;
        // Compared after normalising, so "pt_BR" and "pt-BR" in one header are duplicates.
        for (const auto& known : table.localeCodes_)
            if (known == code)
                throw CsvError(source, header.line, "locale column \"" + code + "\" appears twice");
        table.localeCodes_.push_back(code);
        columnOf.push_back(static_cast<int>(col));
    }
    if (table.localeCodes_.empty())
        throw CsvError(
            source, header.line,
            "no locale columns: after \"keys\" the header needs locale codes such as en");

    std::unordered_map<std::string, int> firstLine;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& row = records[r];
        // Tested before the field count, so a blank row may have any number of commas.
        if (AllEmpty(row.fields)) continue;  // spreadsheets export blank rows as ",,,"
        // Also what makes the column indexes below valid for this row.
        if (row.fields.size() != header.fields.size())
            throw CsvError(source, row.line,
                           "ragged row: " + std::to_string(row.fields.size()) +
                               " fields, the header has " + std::to_string(header.fields.size()));
        const std::string& key = row.fields[0];
        if (key.empty()) throw CsvError(source, row.line, "empty key");
        // emplace leaves an existing entry alone, so on a duplicate the iterator still gives the
        // line of the first use.
        if (auto [it, fresh] = firstLine.emplace(key, row.line); !fresh)
            throw CsvError(
                source, row.line,
                "duplicate key \"" + key + "\" (first on line " + std::to_string(it->second) + ")");
        std::vector<std::string> values;
        values.reserve(columnOf.size());
        for (int col : columnOf) values.push_back(row.fields[static_cast<std::size_t>(col)]);
        table.rows_.emplace(key, std::move(values));
    }
    return table;
}

StringTable StringTable::LoadFile(const std::filesystem::path& path) {
    // A folder opens like a file and reads as empty; say what is wrong instead of "empty file".
    std::error_code ec;
    // The error_code form reports failure by returning false instead of throwing filesystem_error,
    // so callers get a CsvError.
    if (!std::filesystem::is_regular_file(path, ec))
        throw CsvError(path.string(), 0, "cannot read the file (missing, or not a file)");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Reading an empty file sets the fail bit on the output stream, not on the input, so it gets
    // past the check below and FromCsv reports it as empty.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) throw CsvError(path.string(), 0, "cannot read the file");
    return FromCsv(text.str(), path.string());
}

// The pointer refers into the table and is valid until the table is replaced or destroyed. The
// transparent hash lets a string_view be looked up without building a string.
const std::string* StringTable::Find(std::string_view key, std::string_view localeCode) const {
    auto row = rows_.find(key);
    if (row == rows_.end()) return nullptr;
    for (std::size_t i = 0; i < localeCodes_.size(); ++i)
        if (localeCodes_[i] == localeCode) return &row->second[i];
    return nullptr;
}

bool StringTable::HasKey(std::string_view key) const { return rows_.find(key) != rows_.end(); }

}  // namespace l10n
