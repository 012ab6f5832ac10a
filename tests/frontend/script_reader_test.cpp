// The script reader: every command of the table, and errors that name their line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/run/script.h"
#include "tests/test_names.h"

namespace frontend {
namespace {

// A row pairs one script line with what the reader must make of it. The command words are kept
// apart from `args` because a command may span several words: "wait until active
// InstallResultScreen" gives the words "wait until active" and one argument.
struct Good {
    const char* line;
    std::string_view command;  // its words
    std::vector<std::string> args;
};

class ScriptReaderGood : public testing::TestWithParam<Good> {};

TEST_P(ScriptReaderGood, ReadsTheCommandAndItsArguments) {
    const Good& g = GetParam();
    auto result = ParseScript(g.line);
    // The streamed message is evaluated only when the assertion fails, so std::get<ScriptError>
    // does not run, and throw, on a result that holds commands.
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(result))
        << g.line << ": " << std::get<ScriptError>(result).message;
    auto& commands = std::get<std::vector<ScriptCommand>>(result);
    ASSERT_EQ(commands.size(), 1u);
    // `info` is dereferenced on the next line, so a null must end the test here instead of
    // crashing it.
    ASSERT_NE(commands[0].info, nullptr);
    EXPECT_EQ(commands[0].info->words, g.command);
    EXPECT_EQ(commands[0].args, g.args);
    // Lines are counted from 1, and each row is a single line.
    EXPECT_EQ(commands[0].line, 1);
}

// The rows also pin how a line is split. The longest matching command wins, so "wait until active
// X" is not a `wait` with three arguments. A # starts a comment only outside quotes, quotes keep
// spaces together, and "" is an argument of its own, not a missing one. Test names are derived
// from the line, so two rows must not reduce to the same identifier: gtest requires unique names.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ScriptReaderGood,
    testing::Values(
        Good{"wait 1.5", "wait", {"1.5"}}, Good{"frames 10", "frames", {"10"}},
        Good{"click MainMenu/toModsButton", "click", {"MainMenu/toModsButton"}},
        Good{
            "toggle ConsentScreen/admobToggle off", "toggle", {"ConsentScreen/admobToggle", "off"}},
        Good{"back", "back", {}},
        Good{"scroll ModSelection/scroll 0 0.5", "scroll", {"ModSelection/scroll", "0", "0.5"}},
        Good{"expect visible MainMenu", "expect visible", {"MainMenu"}},
        Good{"expect hidden LoadingScreen", "expect hidden", {"LoadingScreen"}},
        Good{R"(expect text MainMenu/title "Hello, \"you\" \\ there")",
             "expect text",
             {"MainMenu/title", R"(Hello, "you" \ there)"}},
        Good{R"(expect log "Page -> ")", "expect log", {"Page -> "}},
        Good{R"(expect nolog "error:")", "expect nolog", {"error:"}}, Good{"mark", "mark", {}},
        Good{R"(expect pref locale "pt")", "expect pref", {"locale", "pt"}},
        Good{"expect pref sound 1", "expect pref", {"sound", "1"}},
        Good{"expect nopref IsAdmobNpa", "expect nopref", {"IsAdmobNpa"}},
        Good{"expect file addons/CrystalCaves.mcpack",
             "expect file",
             {"addons/CrystalCaves.mcpack"}},
        Good{"expect nofile prefs.json", "expect nofile", {"prefs.json"}},
        Good{"restart", "restart", {}},
        Good{R"x(expect nofile "packs/Garden Golem (2)")x",
             "expect nofile",
             {"packs/Garden Golem (2)"}},
        Good{"expect scroll A/contentScroll 0 1", "expect scroll", {"A/contentScroll", "0", "1"}},
        Good{"expect active MainMenu", "expect active", {"MainMenu"}},
        Good{"wait until active InstallResultScreen", "wait until active", {"InstallResultScreen"}},
        Good{"wait 2 # not wait until", "wait", {"2"}},
        Good{R"(expect observed "open-url https://x")", "expect observed", {"open-url https://x"}},
        Good{"expect sound 2", "expect sound", {"2"}},
        Good{"ads primary nofill", "ads", {"primary", "nofill"}}, Good{"ad watch", "ad", {"watch"}},
        Good{"expect ad none", "expect ad", {"none"}},
        Good{"expect banner shown", "expect banner", {"shown"}},
        Good{"screenshot shots/main.png", "screenshot", {"shots/main.png"}},
        Good{"  click   A/B   # a comment", "click", {"A/B"}},
        Good{R"(expect log "# not a comment")", "expect log", {"# not a comment"}},
        Good{"expect text A \"\"", "expect text", {"A", ""}}),
    [](const testing::TestParamInfo<Good>& tc) { return test_names::Identifier(tc.param.line); });

TEST(ScriptReader, SkipsCommentsAndBlankLinesAndCountsLines) {
    auto result = ParseScript("# start\n\n   \nwait 1\r\n# again\nclick A\n");
    auto& commands = std::get<std::vector<ScriptCommand>>(result);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 4);
    // The argument is kept as text in `args` and, where the command takes a number, as a parsed
    // value here.
    EXPECT_EQ(commands[0].numbers, std::vector<double>{1.0});
    EXPECT_EQ(commands[1].line, 6);
    EXPECT_EQ(commands[1].source, "click A");
}

// Walks the table itself instead of a list of names, so a command added later is checked without
// touching this test.
TEST(ScriptReader, EveryTableEntryHasHelpAndRuns) {
    for (const auto& entry : Commands()) {
        EXPECT_FALSE(entry.help.empty()) << entry.words;
        EXPECT_NE(entry.run, nullptr) << entry.words;
    }
}

// `name` becomes the test's name, `line` is where the error must be reported, and `says` is only a
// part of the message, so the wording around it may change freely.
struct Bad {
    const char* name;
    const char* text;
    int line;
    const char* says;
};

class ScriptReaderBad : public testing::TestWithParam<Bad> {};

// One bad line must turn the whole result into an error, with no partial command list: in
// UnknownCommandOnLineTwo the valid "wait 1" before it is not returned.
TEST_P(ScriptReaderBad, StopsAtTheFirstErrorWithItsLine) {
    const Bad& b = GetParam();
    auto result = ParseScript(b.text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result)) << b.text;
    auto& error = std::get<ScriptError>(result);
    EXPECT_EQ(error.line, b.line);
    EXPECT_NE(error.message.find(b.says), std::string::npos) << error.message;
}

// "wait until" alone falls back to `wait` with the argument "until", hence "not a number", while
// "wait until active" matches the longer command and lacks its page. "nan" and "1e300" are valid
// spellings of a double, so they need checks beyond plain number parsing. "a/../../b.png" enters
// one folder and climbs two, ending outside, though it does not start with "..".
INSTANTIATE_TEST_SUITE_P(
    Errors, ScriptReaderBad,
    testing::Values(
        Bad{"UnknownCommandOnLineTwo", "wait 1\njump A", 2, "unknown command 'jump'"},
        Bad{"UnknownExpectation", "expect colour A red", 1, "unknown command 'expect colour'"},
        Bad{"WaitWithoutArgument", "wait", 1, "takes 1 argument, got 0"},
        Bad{"WaitWithTwoArguments", "wait 1 2", 1, "takes 1 argument, got 2"},
        Bad{"WaitNotANumber", "wait soon", 1, "not a number"},
        Bad{"WaitUntilAlone", "wait until", 1, "not a number"},
        Bad{"WaitUntilActiveWithoutPage", "wait until active", 1, "takes 1 argument, got 0"},
        Bad{"NegativeWait", "wait -1", 1, "negative"},
        Bad{"WaitNan", "wait nan", 1, "not a number"},
        Bad{"WaitTooLong", "wait 1e300", 1, "too long"},
        Bad{"FractionalFrames", "frames 1.5", 1, "whole number"},
        Bad{"ScrollAboveOne", "scroll A 0 1.5", 1, "above 1"},
        Bad{"ToggleNotAChoice", "toggle A maybe", 1, "not one of the choices"},
        Bad{"UnknownAdNetwork", "ads tertiary fill", 1, "choices"},
        Bad{"UnknownAdAction", "ad dismiss", 1, "choices"},
        Bad{"UnknownBannerState", "expect banner up", 1, "choices"},
        Bad{"PathFromRoot", "click /A", 1, "bad path"},
        Bad{"PathWithEmptyPart", "click A//B", 1, "bad path"},
        Bad{"PathEndingInSlash", "click A/", 1, "bad path"},
        Bad{"FileOutsideTheFolder", "expect file ../secret", 1, "bad file"},
        Bad{"AbsoluteFile", "expect file /etc/passwd", 1, "bad file"},
        Bad{"ScreenshotOutsideTheFolder", "screenshot a/../../b.png", 1, "bad file"},
        Bad{"UnterminatedQuote", "expect text A \"open", 1, "unterminated"},
        Bad{"UnknownEscape", "expect log \"a\\n\"", 1, "unknown escape"},
        Bad{"TextAfterClosingQuote", "expect log \"a\"b", 1, "followed by a space"},
        Bad{"QuoteInsideWord", "click A\"B\"", 1, "quote inside a word"},
        Bad{"QuotedPath", "click \"A\"", 1, "should not be quoted"},
        Bad{"QuotedCommand", "\"wait\" 1", 1, "starts with a command"}),
    test_names::ByName{});

TEST(ScriptReader, RejectsANulByteWithItsLine) {
    // The length is given because a plain C string would stop at the NUL and leave "wait 1\nclick
    // A", a valid script. The 17 bytes are 7 for the first line and 10 for the second, with the
    // NUL and the last newline counted.
    std::string text("wait 1\nclick A\0B\n", 17);
    auto result = ParseScript(text);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
    EXPECT_EQ(std::get<ScriptError>(result).line, 2);
}

}  // namespace
}  // namespace frontend

namespace frontend {
namespace {

// The README is where pack makers learn the language: a command missing there does not exist.
TEST(ScriptReader, TheReadmeTableListsEveryCommand) {
    // The path comes from a macro, so the stream is checked first: a wrong path then fails by name
    // and not as a row missing for each command.
    std::ifstream in(MAROWAY_README);
    ASSERT_TRUE(in) << MAROWAY_README;
    std::stringstream text;
    text << in.rdbuf();
    // The search includes the bar and backtick that open a table cell, so a command mentioned only
    // in running text does not count.
    for (const auto& entry : Commands())
        EXPECT_NE(text.str().find("| `" + std::string(entry.words)), std::string::npos)
            << "README.md has no table row for '" << entry.words << "'";
}

}  // namespace
}  // namespace frontend

namespace frontend {
namespace {

namespace fs = std::filesystem;

// The script file is read whole when it is a regular file; anything else is refused at once, with
// what it is, and never read: a named pipe would hold the start until something wrote to it.
TEST(ScriptFile, OnlyARegularFileIsReadAndAnythingElseIsRefusedWithoutWaiting) {
    // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/maroway-script-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // ReadScriptFile opens it.
    std::ofstream(folder / "ok.mwscript", std::ios::binary) << "wait 1\nexpect active MainMenu\n";
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");

    std::string text;
    // An empty return value means success; the content comes back through `text`.
    EXPECT_EQ(ReadScriptFile(folder / "ok.mwscript", text), "");
    EXPECT_EQ(text, "wait 1\nexpect active MainMenu\n");

    // A writer that opens the pipe and closes it at once: a reader that opened it blocking would
    // get an empty script and fail here instead of hanging the test.
    const pid_t writer = ::fork();
    // A failed fork must end the test here: with -1 as the pid, the kill at the end would signal
    // every process this user may signal.
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Opening a pipe for writing blocks until a reader opens it. When the pipe is refused
        // unopened, the child is still waiting here at the end of the test, which is why it is
        // killed and then reaped. It leaves through _exit so that it does not run the parent's
        // exit handlers or gtest's reporting.
        const int fd = ::open((folder / "pipe").c_str(), O_WRONLY);
        if (fd >= 0) ::close(fd);
        ::_exit(0);
    }
    // One row for each kind of thing that is not a regular file, and one for nothing at all.
    // /dev/zero never reaches an end, so reading it whole would not finish.
    const struct {
        fs::path path;
        const char* says;
    } refused[] = {
        {folder / "pipe", "cannot read the script: it is a named pipe, not a regular file"},
        {folder / "folder", "cannot read the script: it is a folder, not a regular file"},
        {"/dev/zero", "cannot read the script: it is a device, not a regular file"},
        {folder / "missing", "cannot read the script: No such file or directory"},
    };
    for (const auto& c : refused) {
        // Filled beforehand so that the last check proves a refusal clears the text, and does not
        // merely leave an empty string empty.
        text = "left over";
        const std::string error = ReadScriptFile(c.path, text);
        // rfind with position 0 can match only at the start, so this checks that the message opens
        // with the path.
        EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(text, "") << c.path;
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace frontend
