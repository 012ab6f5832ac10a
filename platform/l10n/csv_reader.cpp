#include "platform/l10n/csv_reader.h"

namespace l10n {

namespace {

// A line of 0 means that no line applies, so the number is left out: "a.csv:3: empty key" but
// "a.csv: cannot read the file".
std::string Format(const std::string& source, int line, const std::string& what) {
    return line > 0 ? source + ":" + std::to_string(line) + ": " + what : source + ": " + what;
}

// Returns the 1-based line of the first invalid UTF-8 sequence, or 0.
int FirstInvalidUtf8Line(std::string_view s) {
    int line = 1;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\n') ++line;
        std::size_t len;
        // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000;
        } else {
            return line;
        }
        // A sequence cut off by the end of the text; the loop below would read past it.
        if (i + len > s.size()) return line;
        // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. C3 A9 starts as 3
        // and becomes (3 << 6) | 0x29 = 0xE9.
        unsigned cp = c & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return line;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return line;
        i += len;
    }
    return 0;
}

// Where the parse stands in the text; the line counts for error messages.
struct Cursor {
    std::string_view text;
    const std::string& source;
    std::size_t i = 0;
    int line = 1;

    bool Done() const { return i >= text.size(); }
    bool AtLineEnd(std::size_t at) const {
        const std::size_t n = text.size();
        return at < n &&
               (text[at] == '\n' || (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n'));
    }
    bool AtFieldEnd() const { return Done() || text[i] == ',' || AtLineEnd(i); }
    void SkipLineEnd() {
        i += text[i] == '\r' ? 2 : 1;
        ++line;
    }
};

// Reads a field that starts at an opening quote, up to and past its closing quote.
std::string ReadQuotedField(Cursor& at) {
    const std::string_view text = at.text;
    const std::size_t n = text.size();
    const int opened = at.line;
    std::string field;
    ++at.i;
    for (;;) {
        if (at.Done())
            throw CsvError(at.source, opened, "quoted field is never closed (a quote is missing)");
        const char c = text[at.i];
        if (c == '"') {
            if (at.i + 1 < n && text[at.i + 1] == '"') {
                field += '"';
                at.i += 2;
                continue;
            }
            ++at.i;
            break;
        }
        if (c == '\r' && at.i + 1 < n && text[at.i + 1] == '\n') {  // line breaks inside are LF
            ++at.i;
            continue;
        }
        if (c == '\n') ++at.line;
        field += c;
        ++at.i;
    }
    if (!at.AtFieldEnd())
        throw CsvError(at.source, at.line,
                       "text after a closing quote (double a quote inside a quoted field)");
    return field;
}

std::string ReadUnquotedField(Cursor& at) {
    std::string field;
    while (!at.AtFieldEnd()) {
        if (at.text[at.i] == '"')
            throw CsvError(
                at.source, at.line,
                "quote inside an unquoted field (quote the whole field and double the quote)");
        field += at.text[at.i++];
    }
    return field;
}

// Reads the fields of one record, leaving the cursor at its line end or the end of the text.
CsvRecord ReadRecord(Cursor& at) {
    CsvRecord record;
    record.line = at.line;
    for (;;) {
        record.fields.push_back(at.text[at.i] == '"' ? ReadQuotedField(at) : ReadUnquotedField(at));
        if (at.Done() || at.text[at.i] != ',') break;
        ++at.i;
        if (at.Done() || at.AtLineEnd(at.i)) {  // a trailing comma ends with an empty field
            record.fields.emplace_back();
            break;
        }
    }
    return record;
}

}  // namespace

CsvError::CsvError(std::string source, int line, const std::string& what)
    : std::runtime_error(Format(source, line, what)),
      source_(std::move(source)),
      line_(line),
      message_(what) {}

std::vector<CsvRecord> ParseCsv(std::string_view text, std::string_view sourceView) {
    const std::string source(sourceView);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const int bad = FirstInvalidUtf8Line(text))
        throw CsvError(source, bad, "not valid UTF-8 (save the file as UTF-8)");

    std::vector<CsvRecord> records;
    Cursor at{text, source};
    while (!at.Done()) {
        if (at.AtLineEnd(at.i)) {  // an empty line
            at.SkipLineEnd();
            continue;
        }
        records.push_back(ReadRecord(at));
        if (!at.Done()) at.SkipLineEnd();
    }
    return records;
}

}  // namespace l10n
