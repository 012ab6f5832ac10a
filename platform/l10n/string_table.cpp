/*
 * Turns CSV text into a StringTable in two steps and answers lookups by key and locale.
 * ReadCsvTable does the reading and collects problems instead of throwing, so one pass can report
 * several bad rows. FromTable then refuses a table with problems by throwing the first, and
 * otherwise moves the contents into a hash map by key. LoadFile and FromCsv both lead into that
 * path. Throughout, a row's texts run parallel to the locale codes, so one index serves both.
 */
#include "platform/l10n/string_table.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/l10n/locale.h"

namespace l10n {

namespace {

// Strips spaces and tabs only. Blank input returns early because substr would throw for a start of
// npos.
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

// The locale columns of the header, each once; false when the table cannot be read past it.
bool ReadHeader(const CsvRecord& header, const std::string& source, CsvTable& table,
                std::vector<std::size_t>& columnOf) {
    if (Trim(header.fields[0]) != "keys") {
        table.problems.emplace_back(
            source, header.line,
            "the first header must be \"keys\", found \"" + header.fields[0] + "\"");
        return false;
    }
    // Codes and columns grow together, so columnOf[i] is where localeCodes[i] has its texts. The
    // header "keys,en,comment,pt_BR,pt-BR" gives codes en and pt-BR with columns 1 and 3; column 4
    // normalises to pt-BR again and becomes a problem.
    for (std::size_t col = 1; col < header.fields.size(); ++col) {
        const std::string name = Trim(header.fields[col]);
        if (!Locale::IsLocaleCode(name)) continue;  // a comment or notes column
        const std::string code = Locale::FromCode(name).code;
        if (std::find(table.localeCodes.begin(), table.localeCodes.end(), code) !=
            table.localeCodes.end()) {
            table.problems.emplace_back(source, header.line,
                                        "locale column \"" + code + "\" appears twice");
            continue;
        }
        table.localeCodes.push_back(code);
        columnOf.push_back(col);
    }
    if (table.localeCodes.empty()) {
        table.problems.emplace_back(
            source, header.line,
            "no locale columns: after \"keys\" the header needs locale codes such as en");
        return false;
    }
    return true;
}

}  // namespace

CsvTable ReadCsvTable(std::string_view text, std::string_view sourceView) {
    const std::string source(sourceView);
    CsvTable table;
    std::vector<CsvRecord> records;
    try {
        records = ParseCsv(text, source);
    } catch (const CsvError& e) {
        // A parse error ends the reading: the result holds this one problem and no rows.
        table.problems.push_back(e);
        return table;
    }
    if (records.empty()) {
        table.problems.emplace_back(source, 1,
                                    "empty file: expected a header row starting with \"keys\"");
        return table;
    }
    const CsvRecord& header = records.front();
    std::vector<std::size_t> columnOf;  // locale index -> CSV column
    if (!ReadHeader(header, source, table, columnOf)) return table;

    std::unordered_map<std::string, int> firstLine;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& row = records[r];
        // Tested before the field count, so a blank row with too many or too few commas is skipped
        // too, not called ragged. A field holding just a space counts as text.
        if (AllEmpty(row.fields)) continue;  // spreadsheets export blank rows as ",,,"
        if (row.fields.size() != header.fields.size()) {
            const std::string named = row.fields[0].empty() ? "" : " \"" + row.fields[0] + "\"";
            table.problems.emplace_back(
                source, row.line,
                "ragged row" + named + ": " + std::to_string(row.fields.size()) +
                    " fields, the header has " + std::to_string(header.fields.size()));
            continue;
        }
        const std::string& key = row.fields[0];
        if (key.empty()) {
            table.problems.emplace_back(source, row.line, "empty key");
            continue;
        }
        // emplace leaves an existing entry alone, so a third copy of a key still points to the
        // first line. Ragged rows never get here, so their keys do not count as taken. Keys are
        // compared untrimmed.
        if (auto [it, fresh] = firstLine.emplace(key, row.line); !fresh) {
            table.problems.emplace_back(
                source, row.line,
                "duplicate key \"" + key + "\" (first on line " + std::to_string(it->second) + ")");
            continue;
        }
        CsvTable::Row& out = table.rows.emplace_back();
        out.line = row.line;
        out.key = key;
        out.texts.reserve(columnOf.size());
        for (std::size_t col : columnOf) out.texts.push_back(row.fields[col]);
    }
    return table;
}

StringTable StringTable::FromCsv(std::string_view text, std::string_view source) {
    return FromTable(ReadCsvTable(text, source));
}

StringTable StringTable::FromTable(CsvTable read) {
    // Must come before the moves: rows with problems were left out of read.rows, so going on would
    // make a table that silently lacks them.
    if (!read.problems.empty()) throw read.problems.front();
    StringTable table;
    table.localeCodes_ = std::move(read.localeCodes);
    for (auto& row : read.rows) table.rows_.emplace(std::move(row.key), std::move(row.texts));
    return table;
}

StringTable StringTable::LoadFile(const std::filesystem::path& path) {
    // A folder opens like a file and reads as empty; say what is wrong instead of "empty file".
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw CsvError(path.string(), 0, "cannot read the file (missing, or not a file)");
    // Binary mode hands the parser the file's bytes with no line-end translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // For an empty file this sets the fail bit on text, not on in, so the check below lets it
    // through and FromCsv gets an empty string.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) throw CsvError(path.string(), 0, "cannot read the file");
    return FromCsv(text.str(), path.string());
}

// The locale code is compared exactly with the normalised ones, so "pt-BR" matches where "pt_BR"
// does not. The pointer leads into this table and is good only while the table lives and is not
// assigned to.
const std::string* StringTable::Find(std::string_view key, std::string_view localeCode) const {
    auto row = rows_.find(key);
    if (row == rows_.end()) return nullptr;
    for (std::size_t i = 0; i < localeCodes_.size(); ++i)
        if (localeCodes_[i] == localeCode) return &row->second[i];
    return nullptr;
}

// True also when the key's texts are empty.
bool StringTable::HasKey(std::string_view key) const { return rows_.find(key) != rows_.end(); }

}  // namespace l10n
