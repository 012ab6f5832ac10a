// RFC 4180 CSV: comma-separated fields, records ended by CRLF or LF; a field in double quotes may
// hold commas, line breaks and doubled quotes (""). A UTF-8 byte order mark is skipped, empty
// lines are skipped, nothing is trimmed. The text must be valid UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace l10n {

// "<source>:<line>: <what>"; line is 1-based, counted in physical lines.
class CsvError : public std::runtime_error {
public:
    CsvError(std::string source, int line, const std::string& what);
    const std::string& Source() const { return source_; }
    int Line() const { return line_; }
    // What is wrong, without the source and line.
    const std::string& Message() const { return message_; }

private:
    std::string source_;
    int line_;
    std::string message_;
};

struct CsvRecord {
    int line = 0;  // where the record starts
    std::vector<std::string> fields;
};

// Throws CsvError for a quote inside an unquoted field, text after a closing quote, a quoted
// field that never closes, or invalid UTF-8.
std::vector<CsvRecord> ParseCsv(std::string_view text, std::string_view source);

}  // namespace l10n
