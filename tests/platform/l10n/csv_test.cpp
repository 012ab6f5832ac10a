/*
 * Pins down how CSV text becomes records, then a table of keys and locale columns, and the exact
 * message that bad input gives. The cases go up in layers: the bare parser, the table rules on top
 * of it, the reader that gathers problems instead of throwing, and loading from a path. Bad and
 * ExpectError are shared by the parser and table tests, so both are held to the same file:line:
 * message form.
 */
#include "platform/l10n/csv_reader.h"
#include "platform/l10n/string_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Fields = std::vector<std::vector<std::string>>;

// Keeps the fields and drops the line numbers, so a case can be compared as nested vectors; the
// numbers have their own test below.
Fields Parse(std::string_view text) {
    Fields out;
    for (auto& r : l10n::ParseCsv(text, "t.csv")) out.push_back(r.fields);
    return out;
}

TEST(Csv, ParsesQuotingLineEndingsAndTheByteOrderMark) {
    struct Case {
        const char* name;
        std::string_view text;
        Fields expected;
    } cases[] = {
        {"plain", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"no final line break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"BOM stripped", "\xEF\xBB\xBFkeys,en\n", {{"keys", "en"}}},
        {"comma inside quotes", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"line break inside quotes", "k,\"one\ntwo\"\n", {{"k", "one\ntwo"}}},
        {"CRLF inside quotes becomes LF", "k,\"one\r\ntwo\"\r\n", {{"k", "one\ntwo"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"trailing comma", "a,\n", {{"a", ""}}},
        {"empty quoted field", "\"\",x\n", {{"", "x"}}},
        {"blank lines skipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"spaces kept", " a , b \n", {{" a ", " b "}}},
        {"UTF-8 text", "k,Привет, мир\n", {{"k", "Привет", " мир"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

TEST(Csv, RecordsKnowTheLineTheyStartOn) {
    auto records = l10n::ParseCsv("a\n\"x\ny\"\n\nb\n", "t.csv");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].line, 1);
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].line, 5);
}

// One bad input with the whole expected what() text, including the file and line prefix.
struct Bad {
    const char* name;
    std::string_view text;
    std::string message;
};

// Passes when act throws a CsvError with exactly the expected text. A normal return is recorded as
// a failure, and an exception of another type is not caught here, so it fails the test in the
// framework.
void ExpectError(const Bad& b, const std::function<void()>& act) {
    SCOPED_TRACE(b.name);
    try {
        act();
        ADD_FAILURE() << "no error";
    } catch (const l10n::CsvError& e) {
        EXPECT_EQ(std::string(e.what()), b.message);
    }
}

TEST(Csv, BadQuotingAndEncodingNameFileAndLine) {
    const Bad cases[] = {
        {"quote inside unquoted field", "keys,en\nk,ab\"c\n",
         "t.csv:2: quote inside an unquoted field (quote the whole field and double the quote)"},
        {"text after closing quote", "keys,en\n\nk,\"ab\"c\n",
         "t.csv:3: text after a closing quote (double a quote inside a quoted field)"},
        {"never closed", "keys,en\nk,\"abc\nmore\n",
         "t.csv:2: quoted field is never closed (a quote is missing)"},
        {"invalid UTF-8", "keys,en\nk,\xC3\x28\n",
         "t.csv:2: not valid UTF-8 (save the file as UTF-8)"},
        {"overlong UTF-8", "keys,en\nk,\xC0\xAF\n",
         "t.csv:2: not valid UTF-8 (save the file as UTF-8)"},
    };
    for (const Bad& b : cases) ExpectError(b, [&] { l10n::ParseCsv(b.text, "t.csv"); });
}

TEST(StringTable, BadTablesNameFileAndLineAndMakeNoTable) {
    const Bad cases[] = {
        {"ragged row", "keys,en,ru\na,1,2\nb,1\n",
         "t.csv:3: ragged row \"b\": 2 fields, the header has 3"},
        {"duplicate key", "keys,en\na,1\nb,2\na,3\n",
         "t.csv:4: duplicate key \"a\" (first on line 2)"},
        {"empty key", "keys,en\n,1\n", "t.csv:2: empty key"},
        {"missing keys header", "key,en\na,1\n",
         "t.csv:1: the first header must be \"keys\", found \"key\""},
        {"no locale column", "keys,comment\na,1\n",
         "t.csv:1: no locale columns: after \"keys\" the header needs locale codes such as en"},
        {"duplicate locale", "keys,pt,pt\na,1,2\n", "t.csv:1: locale column \"pt\" appears twice"},
        {"empty file", "", "t.csv:1: empty file: expected a header row starting with \"keys\""},
    };
    for (const Bad& b : cases) ExpectError(b, [&] { l10n::StringTable::FromCsv(b.text, "t.csv"); });
}

// A pack checker reads the same file: it is shown every problem at once, with the rows that
// passed, while the loader refuses the file at the first.
TEST(StringTable, ReadingCollectsEveryProblemInFileOrderAndKeepsTheGoodRows) {
    const l10n::CsvTable t = l10n::ReadCsvTable(
        "keys,en,en,ru\n"
        "a,1,x,2\n"
        ",1,x,2\n"
        "b,1,x\n"
        "a,3,x,4\n"
        "c,,x,5\n",
        "t.csv");
    std::vector<std::string> said;
    for (const auto& e : t.problems) said.push_back(e.what());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "t.csv:1: locale column \"en\" appears twice", "t.csv:3: empty key",
                        "t.csv:4: ragged row \"b\": 3 fields, the header has 4",
                        "t.csv:5: duplicate key \"a\" (first on line 2)"}));
    // Message() leaves out the file and line that what() puts in front.
    EXPECT_EQ(t.problems[2].Message(), "ragged row \"b\": 3 fields, the header has 4");
    EXPECT_EQ(t.localeCodes, (std::vector<std::string>{"en", "ru"}));
    ASSERT_EQ(t.rows.size(), 2u);
    // A row keeps its line in the file, not its position among the rows that passed.
    EXPECT_EQ(t.rows[1].line, 6);
    EXPECT_EQ(t.rows[1].key, "c");
    // The "x" under the repeated "en" is gone, so texts lines up index by index with localeCodes:
    // "" for en, "5" for ru. An empty text is not a problem.
    EXPECT_EQ(t.rows[1].texts, (std::vector<std::string>{"", "5"}));
    // Building a table from a result with problems throws the first of them, so both ways of
    // reading report the same first error.
    ExpectError({"first problem", "", said.front()}, [&] { l10n::StringTable::FromTable(t); });
}

TEST(StringTable, LocaleColumnsInOrderAndOtherColumnsIgnored) {
    // A row whose fields are all empty is skipped, whereas ",1" in the test above is an empty key
    // error because another field has text. The row "empty" has a key, so it is kept with empty
    // texts.
    auto t = l10n::StringTable::FromCsv(
        "keys,comment,ru,en,pt_BR,Notes\n"
        "hello,greeting,Привет,Hello,Olá,x\n"
        ",,,,,\n"  // a blank spreadsheet row
        "empty,,,,,\n",
        "t.csv");
    // Codes keep the column order of the file, and pt_BR is stored with a hyphen, the form that
    // Find is given below.
    EXPECT_EQ(t.LocaleCodes(), (std::vector<std::string>{"ru", "en", "pt-BR"}));
    EXPECT_EQ(t.KeyCount(), 2u);
    ASSERT_NE(t.Find("hello", "pt-BR"), nullptr);
    EXPECT_EQ(*t.Find("hello", "pt-BR"), "Olá");
    EXPECT_EQ(*t.Find("hello", "ru"), "Привет");
    // An empty cell gives a pointer to an empty string, while an unknown key or column gives null.
    // Callers can therefore tell an untranslated text from a missing one.
    EXPECT_EQ(*t.Find("empty", "en"), "");
    EXPECT_EQ(t.Find("hello", "comment"), nullptr);
    EXPECT_EQ(t.Find("nope", "en"), nullptr);
}

TEST(StringTable, UnreadableFileIsAnErrorNamingIt) {
    const auto missing =
        std::filesystem::temp_directory_path() / "maroway-no-such-dir" / "Translations.csv";
    const auto folder =
        std::filesystem::temp_directory_path();  // opens like a file, reads as nothing
    for (const auto& path : {missing, folder}) {
        SCOPED_TRACE(path.string());
        try {
            l10n::StringTable::LoadFile(path);
            ADD_FAILURE() << "no error";
        } catch (const l10n::CsvError& e) {
            // A file that can't be read has no line to name, so the path is followed directly by
            // the message.
            EXPECT_EQ(std::string(e.what()),
                      path.string() + ": cannot read the file (missing, or not a file)");
        }
    }
}

}  // namespace
