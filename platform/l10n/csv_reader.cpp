#include "platform/l10n/csv_reader.h"

namespace l10n {

namespace {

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
        if (i + len > s.size()) return line;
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
    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    const auto atLineEnd = [&](std::size_t at) {
        return at < n &&
               (text[at] == '\n' || (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n'));
    };
    const auto skipLineEnd = [&] {
        i += text[i] == '\r' ? 2 : 1;
        ++line;
    };
    while (i < n) {
        if (atLineEnd(i)) {  // an empty line
            skipLineEnd();
            continue;
        }
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (text[i] == '"') {
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n)
                        throw CsvError(source, opened,
                                       "quoted field is never closed (a quote is missing)");
                    const char c = text[i];
                    if (c == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\r' && i + 1 < n &&
                        text[i + 1] == '\n') {  // line breaks inside are LF
                        ++i;
                        continue;
                    }
                    if (c == '\n') ++line;
                    field += c;
                    ++i;
                }
                if (i < n && text[i] != ',' && !atLineEnd(i))
                    throw CsvError(
                        source, line,
                        "text after a closing quote (double a quote inside a quoted field)");
            } else {
                while (i < n && text[i] != ',' && !atLineEnd(i)) {
                    if (text[i] == '"')
                        throw CsvError(
                            source, line,
                            "quote inside an unquoted field (quote the whole field and double the quote)");
                    field += text[i++];
                }
            }
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                if (i >= n || atLineEnd(i)) {  // a trailing comma ends with an empty field
                    record.fields.emplace_back();
                    break;
                }
                continue;
            }
            break;
        }
        if (i < n) skipLineEnd();
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace l10n
