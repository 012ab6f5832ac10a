// The CSV string-table reader: any bytes are a table or a CsvError naming the file and a line
// that exists. Records come in line order, and what was read writes back (every field quoted)
// to text that reads as the same fields. (A lone CR before a line break inside quotes reads as
// CR LF, which writes back as a line break: line breaks are compared as LF.)
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/l10n/csv_reader.h"
#include "platform/l10n/string_table.h"

namespace {

void CheckError(const l10n::CsvError& e, std::string_view text) {
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (e.Source() != "fuzz.csv") fuzz::Violated("an error names another file");
    if (e.Line() < 1 || e.Line() > lines)
        fuzz::Violated("an error names a line the file does not have");
    if (std::string_view(e.what()).rfind("fuzz.csv:", 0) != 0)
        fuzz::Violated("a message does not start with file:line");
}

std::vector<std::string> LineBreaksAsLf(std::vector<std::string> fields) {
    for (auto& f : fields)
        for (std::size_t at = 0; (at = f.find("\r\n", at)) != std::string::npos; ++at)
            f.erase(at, 1);
    return fields;
}

std::string Quoted(const std::vector<l10n::CsvRecord>& records) {
    std::string out;
    for (const auto& r : records) {
        for (std::size_t i = 0; i < r.fields.size(); ++i) {
            if (i) out += ',';
            out += '"';
            for (char c : r.fields[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    try {
        const auto records = l10n::ParseCsv(text, "fuzz.csv");
        int last = 0;
        for (const auto& r : records) {
            if (r.line <= last) fuzz::Violated("records out of line order");
            if (r.fields.empty()) fuzz::Violated("a record without fields");
            last = r.line;
        }
        std::vector<l10n::CsvRecord> again;
        try {
            again = l10n::ParseCsv(Quoted(records), "fuzz.csv");
        } catch (const l10n::CsvError&) {
            fuzz::Violated("written back, the records do not read at all");
        }
        if (again.size() != records.size())
            fuzz::Violated("written back, the records read as a different number");
        for (std::size_t i = 0; i < records.size(); ++i)
            if (again[i].fields != LineBreaksAsLf(records[i].fields))
                fuzz::Violated("written back, a record reads differently");
    } catch (const l10n::CsvError& e) {
        CheckError(e, text);
    }
    try {
        const l10n::StringTable table = l10n::StringTable::FromCsv(text, "fuzz.csv");
        if (table.LocaleCodes().empty()) fuzz::Violated("a table without locales");
        (void)table.Find("msg_not_installed", table.LocaleCodes().front());
    } catch (const l10n::CsvError& e) {
        CheckError(e, text);
    }
    return 0;
}
