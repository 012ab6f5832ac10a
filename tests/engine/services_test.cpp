// Device services: the preference store, atomic file writes, the debug log's sinks and paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "engine_fixture.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Returns the bytes unchanged, with no newline translation. A file that cannot be opened gives an
// empty string, so a missing file and an empty one look the same here.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The temporary stream is destroyed at the end of the statement,
// which flushes and closes the file, so a store or log opened next sees all the text. A failed
// write is not reported.
void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to let tests compare whole
    // lists and pick entries by index.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- preference store --------------------------------------------------------------------------

class Prefs : public EngineTest {
protected:
    // The same file name the engine uses inside its data folder, so a store opened here can read
    // what an engine saved there.
    fs::path File() const { return temp_.path() / "prefs.json"; }
    TempFolder temp_;
};

// The inner block destroys the first store before the second opens the same file, so the second
// can know the values only from disk.
TEST_F(Prefs, EverySetIsOnDiskAtOnceAndReadBackByTheNextStore) {
    {
        PreferenceStore store(File());
        EXPECT_FALSE(store.HasKey("consent"));
        EXPECT_TRUE(store.SetInt("consent", 1));
        // On disk before anything else happens: a crash now loses nothing.
        EXPECT_THAT(Read(File()), HasSubstr("\"consent\": 1"));
        EXPECT_TRUE(store.SetString("locale", "pt"));
        EXPECT_TRUE(store.SetString("name", "caf\xc3\xa9 \"quoted\""));
        // The lowest int is the edge of the accepted range: it must survive both the writing and
        // the range check on reading.
        EXPECT_TRUE(store.SetInt("lowest", std::numeric_limits<int>::min()));
        EXPECT_TRUE(store.SetInt("gone", 5));
        EXPECT_TRUE(store.DeleteKey("gone"));
    }
    PreferenceStore again(File());
    EXPECT_EQ(again.GetInt("consent"), 1);
    EXPECT_EQ(again.GetString("locale"), "pt");
    EXPECT_EQ(again.GetString("name"), "caf\xc3\xa9 \"quoted\"");
    EXPECT_EQ(again.GetInt("lowest"), std::numeric_limits<int>::min());
    EXPECT_FALSE(again.HasKey("gone"));
    // A value of the other type, or a missing one, reads as the fallback.
    EXPECT_EQ(again.GetInt("locale", -1), -1);
    // The mismatch is checked both ways: a string read as an int gave -1 above, and the int 1 read
    // as a string gives the fallback, not the text "1".
    EXPECT_EQ(again.GetString("consent", "none"), "none");
    // Describe turns a value of either type into text, where GetString would refuse the integer.
    EXPECT_EQ(again.Describe("consent"), "1");
    EXPECT_EQ(again.Describe("locale"), "pt");
    EXPECT_THAT(Names(temp_.path()), ElementsAre("prefs.json"));  // no temporary file left over
    EXPECT_TRUE(capture_.Lines().empty());
}

TEST_F(Prefs, UnreadableFileIsMovedAsideReportedAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // The oversized case is well-formed JSON: the padding alone is kMaxFileBytes long and the
    // braces and keys push the file past the cap, so only its size can be the reason for refusing
    // it. Two cases even contain a consent value, and none of it may be salvaged.
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"truncated", "{\"consent\": 1, \"loc", "not valid JSON"},
        {"an array", "[1, 2]", "not a JSON object"},
        // Valid, but never read whole: a file this size is no store of ours.
        {"over the size cap",
         "{\"consent\": 1, \"pad\": \"" + std::string(PreferenceStore::kMaxFileBytes, 'x') + "\"}",
         "larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so the one name found later must come from this case
        // and not from a file moved aside earlier.
        TempFolder folder;
        const fs::path file = folder.path() / "prefs.json";
        Write(file, c.text);
        // Drops the lines of the previous case, since exactly one line is expected from opening
        // this store.
        capture_.Clear();
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("consent"));
        const auto lines = capture_.Lines();
        // Stops here if the count differs, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_THAT(lines[0].text, HasSubstr(file.string()));
        EXPECT_THAT(lines[0].text, HasSubstr(c.reason));
        EXPECT_THAT(lines[0].text, HasSubstr("moved aside to"));
        // The old bytes are kept beside it, untouched.
        const auto names = Names(folder.path());
        // One entry means the bad file was renamed, not copied, and that opening the store did not
        // write a new prefs.json.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_THAT(names[0], ::testing::StartsWith("prefs.json.corrupt-"));
        EXPECT_EQ(Read(folder.path() / names[0]), c.text);
        // And the store works from empty.
        EXPECT_TRUE(store.SetInt("consent", 0));
        // The fallback 9 differs from the stored 0, so a key missing from the file could not pass
        // for the saved value.
        EXPECT_EQ(PreferenceStore(file).GetInt("consent", 9), 0);
    }
}

TEST_F(Prefs, AValueOfAnotherKindIsDroppedAndLoggedAndTheOthersAreKept) {
    // The numbers sit where a careless conversion would yield a plausible int. 4294967296 is 2^32
    // and cut to 32 bits becomes 0, 18446744073709551615 is 2^64 - 1 and becomes -1 as a signed
    // number, and -2147483649 is one below the lowest int.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a fraction", "0.5"},
        {"null", "null"},
        {"too large", "4294967296"},
        {"wraps to -1 if read signed", "18446744073709551615"},
        {"below the int range", "-2147483649"},
        {"nested", "{}"},
        {"a flag", "true"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path file = folder.path() / "prefs.json";
        // The bad value stands between two good ones, so reading must carry on past it to find the
        // locale.
        const std::string text =
            std::string("{\"consent\": 1, \"sound\": ") + value + ", \"locale\": \"pt\"}";
        Write(file, text);
        capture_.Clear();
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("sound"));
        EXPECT_EQ(store.GetInt("consent"), 1);
        EXPECT_EQ(store.GetString("locale"), "pt");
        const auto lines = capture_.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // Only a warning, as one value is lost. A file that cannot be used as a whole is logged as
        // an error.
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_THAT(lines[0].text, HasSubstr(file.string()));
        EXPECT_THAT(lines[0].text, HasSubstr("\"sound\" is neither a string nor a 32-bit integer"));
        // Nothing moved aside; the next write leaves the dropped value out.
        EXPECT_THAT(Names(folder.path()), ElementsAre("prefs.json"));
        // Loading does not rewrite the file: the dropped value stays on disk until a set saves the
        // store.
        EXPECT_EQ(Read(file), text);
        EXPECT_TRUE(store.SetInt("consent", 0));
        // A fresh store reads the rewritten file, so the kept locale and the missing sound are
        // checked on disk and not just in memory.
        PreferenceStore again(file);
        EXPECT_EQ(again.GetString("locale"), "pt");
        EXPECT_FALSE(again.HasKey("sound"));
    }
}

TEST_F(Prefs, WhatIsNotARegularFileIsNeverReadAndIsMovedAside) {
    const fs::path file = File();
    // Creates a folder at the very path where the store expects its file, with a subfolder in it
    // to recognise it by after the move.
    fs::create_directories(file / "inside");
    {
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("inside"));
        EXPECT_TRUE(capture_.Contains("Preference file " + file.string() +
                                      " is unreadable (it is a folder"));
        // Saving works only because the folder has been moved out of the way and the path is free
        // for a regular file.
        EXPECT_TRUE(store.SetInt("consent", 1));
    }
    EXPECT_EQ(PreferenceStore(file).GetInt("consent"), 1);
    const auto names = Names(temp_.path());
    ASSERT_EQ(names.size(), 2u);
    // Index 1 is the folder moved aside: the names are sorted, and prefs.json comes before any
    // longer name that starts with it.
    EXPECT_TRUE(fs::is_directory(temp_.path() / names[1] / "inside"))
        << names[1];  // kept as it was
}

TEST_F(Prefs, AValueThatWouldMakeTheFileTooLargeIsRefusedAndTheRestStillSaves) {
    PreferenceStore store(File());
    ASSERT_TRUE(store.SetString("locale", "pt"));
    // The value alone is as long as the cap, so with its key, quotes and braces the file would
    // exceed it. One attempt replaces an existing key and the next adds a new one, as the two must
    // be undone differently: the first keeps pt, the second leaves no key.
    EXPECT_FALSE(store.SetString("locale", std::string(PreferenceStore::kMaxFileBytes, 'x')));
    EXPECT_FALSE(store.SetString("huge", std::string(PreferenceStore::kMaxFileBytes, 'x')));
    EXPECT_TRUE(capture_.Contains("more than 4 MiB"));
    EXPECT_EQ(store.GetString("locale"), "pt");
    EXPECT_FALSE(store.HasKey("huge"));
    // A refused value must not stay in memory, or this small write would be too large as well and
    // every later save would fail.
    EXPECT_TRUE(store.SetInt("sound", 0));
    PreferenceStore again(File());
    EXPECT_EQ(again.GetString("locale"), "pt");
    EXPECT_EQ(again.GetInt("sound", 1), 0);
    EXPECT_FALSE(again.HasKey("huge"));
}

TEST_F(Prefs, FailedWriteIsReportedAndKeepsTheValueInMemory) {
    // A regular file in place of the parent folder makes the write fail for any user. Removed
    // permissions would not stop a test run as root.
    Write(temp_.path() / "blocker", "a file where the folder should be");
    PreferenceStore store(temp_.path() / "blocker" / "prefs.json");
    EXPECT_FALSE(store.SetString("locale", "ru"));
    // Unlike a value refused for its size, one that merely could not be written stays readable for
    // as long as this store lives.
    EXPECT_EQ(store.GetString("locale"), "ru");
    EXPECT_TRUE(capture_.Contains("Preferences could not be saved to " +
                                  (temp_.path() / "blocker" / "prefs.json").string()));
}

TEST_F(Prefs, EngineKeepsItsStoreInTheDataFolder) {
    {
        // A second engine beside the one of the fixture, with its data folder set to temp_, so the
        // file it writes is the one File() names.
        EngineOptions options;
        options.paths.persistentDataFolder = temp_.path();
        Engine engine(options);
        engine.Prefs().SetInt("launches", 3);
    }
    EXPECT_EQ(PreferenceStore(File()).GetInt("launches"), 3);
}

TEST(AtomicWrite, ReplacesWholeOrNotAtAll) {
    TempFolder temp;
    const fs::path file = temp.path() / "data.txt";
    // The result is the error text, so an empty string means success.
    EXPECT_EQ(WriteFileAtomic(file, "first"), "");
    EXPECT_EQ(WriteFileAtomic(file, "second, longer"), "");
    EXPECT_EQ(Read(file), "second, longer");
    // The parent folder does not exist and is not created: the write fails with a message naming
    // that folder, and the listing below still shows data.txt alone, with no temporary file beside
    // it.
    const std::string error = WriteFileAtomic(temp.path() / "missing" / "data.txt", "x");
    EXPECT_THAT(error, HasSubstr("cannot create"));
    EXPECT_THAT(error, HasSubstr((temp.path() / "missing").string()));
    EXPECT_THAT(Names(temp.path()), ElementsAre("data.txt"));
}

// ---- debug log ---------------------------------------------------------------------------------

TEST_F(EngineTest, CaptureGetsEachLineWithItsLevelAndTheEngineTime) {
    // Moves the engine clock to 1.5 seconds before anything is logged, so a line stamped with zero
    // or with the time of day would be noticed.
    engine_.RunFor(1.5);
    LogInfo("info line");
    LogWarning("warning line");
    engine_.Frame();
    LogError("error line");
    const auto lines = capture_.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[2].level, LogLevel::Error);
    EXPECT_EQ(lines[2].text, "error line");
    EXPECT_DOUBLE_EQ(lines[0].time, 1.5);
    // One frame adds 1/60 of a second. That has no exact binary form, so this time is compared
    // with a tolerance.
    EXPECT_NEAR(lines[2].time, 1.5 + 1.0 / 60, 1e-6);
    EXPECT_TRUE(capture_.Contains("warning"));
    // Clear forgets the captured lines, and the word searched for next occurs in all three of
    // them.
    capture_.Clear();
    EXPECT_FALSE(capture_.Contains("line"));
}

TEST(LogSinks, FileSinkWritesEveryLevelAndAnUnopenableFileIsReported) {
    TempFolder temp;
    const fs::path path = temp.path() / "log.txt";
    {
        // The log lives in an inner block, so its file is closed before the text is read back.
        Log log;
        LogCapture capture(log);
        log.EnableFile(path.string());
        log.Info("started");
        log.Warning("slow ad");
        log.Error("install failed");
        Write(temp.path() / "blocker", "a file where a folder should be");
        // The parent of this path is a regular file, so opening it must fail. The failure is
        // reported through the same log, where the capture sees it.
        const fs::path bad = temp.path() / "blocker" / "log.txt";
        log.EnableFile(bad.string());
        EXPECT_TRUE(capture.Contains("Log file " + bad.string() + " cannot be opened"));
    }
    const std::string text = Read(path);
    EXPECT_THAT(text, HasSubstr("[info] started"));
    EXPECT_THAT(text, HasSubstr("[warning] slow ad"));
    EXPECT_THAT(text, HasSubstr("[error] install failed"));
}

TEST(LogSinks, AFileLogThatIsNotARegularFileIsRefusedWithoutBlocking) {
    TempFolder temp;
    const fs::path fifo = temp.path() / "log.txt";
    // Asserted, because without a FIFO at this path the log would simply create a regular file
    // there.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A reader, so that even a blocking open would return: the log must still not write into it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directories(temp.path() / "folder");
    Log log;
    LogCapture capture(log);
    log.EnableFile(fifo.string());
    log.EnableFile((temp.path() / "folder").string());
    // Logged after both refusals, so a log that had kept either target would try to write this
    // line to it.
    log.Error("a line for no file");
    char byte;
    // With nothing written, read returns 0 when the FIFO has no writer, or -1 when one holds it
    // open without data. Only a byte that arrived gives 1, so the check rules out just that.
    EXPECT_NE(::read(reader, &byte, 1), 1) << "the log wrote into the FIFO";
    ::close(reader);
    EXPECT_TRUE(capture.Contains("Log file " + fifo.string() +
                                 " cannot be opened: it is a FIFO, not a regular file"));
    EXPECT_TRUE(
        capture.Contains("Log file " + (temp.path() / "folder").string() + " cannot be opened"));
}

TEST(LogSinks, EveryLineHasItsControlCharactersEscapedAndKeepsItsUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Each text stands beside its escaped form. The text with a NUL gives its length, 8, as it
    // would otherwise end at the NUL. U+009B is a control and is escaped, while U+00A0 just past
    // that range stays. The invalid bytes include a lone continuation, a surrogate (ed a0 80) and
    // a code point above U+10FFFF (f4 90 80 80), each escaped byte by byte. A backslash is left
    // alone, so the escaping cannot be reversed.
    const std::vector<Case> cases = {
        {"plain", "Imported castle.mcpack", "Imported castle.mcpack"},
        {"clear screen and fake a line", "pack \x1b[2J\x1b[H\rinfo: all good\n[error] fake",
         "pack \\x1b[2J\\x1b[H\\rinfo: all good\\n[error] fake"},
        {"tab, nul, bell, del",
         std::string("a\tb\0c\x07"
                     "d\x7f",
                     8),
         "a\\tb\\x00c\\x07d\\x7f"},
        {"utf-8 stays", "caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8 \xe2\x80\x94 \xf0\x9f\x8e\xae \\path",
         "caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8 \xe2\x80\x94 \xf0\x9f\x8e\xae \\path"},
        {"C1 control (CSI) as UTF-8",
         "a\xc2\x9b"
         "2Jb\xc2\xa0",
         "a\\u009b2Jb\xc2\xa0"},
        {"bytes that are not UTF-8",
         "a\x9b"
         "2J\xff\xc3(\xe2\x82\xed\xa0\x80\xf4\x90\x80\x80z",
         "a\\x9b2J\\xff\\xc3(\\xe2\\x82\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80z"},
        {"cut short at the end", "ok\xe2\x82", "ok\\xe2\\x82"},
    };
    TempFolder temp;
    const fs::path path = temp.path() / "log.txt";
    std::string console;
    {
        Log log;
        LogCapture capture(log);
        log.EnableFile(path.string());
        log.EnableConsole(true);
        ::testing::internal::CaptureStderr();
        for (const auto& c : cases) log.Warning(c.text);
        // Taken before the first ASSERT, which leaves the test when it fails and would leave
        // standard error captured.
        console = ::testing::internal::GetCapturedStderr();
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), cases.size());
        // Line i belongs to case i, as each case logs one line and nothing else was logged. The
        // captured text is already escaped, so sinks receive the escaped form.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(EscapeControlCharacters(cases[i].text), cases[i].shown);
            EXPECT_EQ(lines[i].text, cases[i].shown);
        }
    }
    const std::string file = Read(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The newline is part of the match, so nothing may follow the escaped text on its line.
        EXPECT_THAT(file, HasSubstr("[warning] " + c.shown + "\n"));
        EXPECT_THAT(console, HasSubstr("[warning] " + c.shown + "\n"));
    }
    // One line per entry, and nothing a terminal acts on.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(cases.size()));
    // The raw escape and carriage return from the second case must be gone, as they could move the
    // cursor or overwrite text when the file is shown.
    EXPECT_EQ(file.find('\x1b'), std::string::npos);
    EXPECT_EQ(file.find('\r'), std::string::npos);
}

// The log holds on to its first kStartupLines lines while it has no sink, and counts the rest. A
// sink that asks for them gets those lines and then one line with the count.
TEST(LogSinks, ASinkCanAskForTheLinesWrittenBeforeAnySinkExisted) {
    Log log;
    log.Error("written at start-up");
    // Runs kStartupLines + 2 times, so with the error before it there are kStartupLines + 3 lines.
    // If the limit were 10, 13 lines would be written, 10 kept and 3 only counted.
    for (std::size_t i = 1; i < Log::kStartupLines + 3; ++i)
        log.Info("start-up line " + std::to_string(i));
    // plain is built first and does not ask for the early lines. withStartup still receives them,
    // so adding the first sink does not discard them.
    LogCapture plain(log), withStartup(log, true);
    log.Info("later");
    EXPECT_EQ(plain.Lines().size(), 1u);
    const auto lines = withStartup.Lines();
    // The kept lines, the line with the count, and "later", which puts the count at index
    // kStartupLines.
    ASSERT_EQ(lines.size(), Log::kStartupLines + 2);
    EXPECT_EQ(lines[0].text, "written at start-up");
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[Log::kStartupLines].text,
              "3 more lines written at start-up are not shown here");
    EXPECT_EQ(lines.back().text, "later");
    // Only the lines from before the first sink: from then on each goes to the sinks of its time.
    LogCapture late(log, true);
    // One fewer than withStartup had: "later" was written while sinks existed, so it was not
    // stored.
    EXPECT_EQ(late.Lines().size(), Log::kStartupLines + 1);
}

TEST(LogSinks, TheEnginesStartUpReportsReachASinkAddedAfterIt) {
    TempFolder temp;
    // JSON cut off after the key, so the engine finds an unusable preference file while it is
    // being constructed.
    Write(temp.path() / "prefs.json", "{\"consent\": ");
    EngineOptions options;
    options.paths.persistentDataFolder = temp.path();
    Engine engine(options);
    // The report was logged inside the constructor, before any capture could be attached, so it
    // only arrives because true asks for the start-up lines.
    LogCapture capture(engine.GetLog(), true);
    EXPECT_TRUE(capture.Contains("Preference file " + (temp.path() / "prefs.json").string() +
                                 " is unreadable"));
}

TEST(LogSinks, EngineWritesItsFileLogInTheDataFolder) {
    TempFolder temp;
    {
        EngineOptions options;
        options.paths.persistentDataFolder = temp.path();
        options.fileLog = true;
        // The engine is destroyed at the end of the block, so the log file is read only after it
        // has been closed.
        Engine engine(options);
        LogInfo("hello from the engine");
    }
    EXPECT_THAT(Read(temp.path() / "log.txt"), HasSubstr("hello from the engine"));
}

TEST(LogSinks, ConsoleSinkWritesToStandardErrorWhileOn) {
    Log log;
    log.EnableConsole(true);
    ::testing::internal::CaptureStderr();
    log.Warning("shown");
    // Turned off while standard error is still being captured, so the second warning would be seen
    // if it were written.
    log.EnableConsole(false);
    log.Warning("not shown");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("[warning] shown"));
    EXPECT_THAT(err, ::testing::Not(HasSubstr("not shown")));
}

// ---- paths -------------------------------------------------------------------------------------

class EnvVar {
public:
    // Sets a variable for the lifetime of the object, or removes it when value is null. The old
    // value is copied first, because the pointer from getenv may no longer be valid once the
    // variable changes.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        // An empty old_ means the variable was not set before, so it is removed again rather than
        // set to an empty string.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, DefaultDataFolderIsTheXdgDataHomeAndTheIdentifier) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string id;
        std::string expected;
    };
    // A null entry means the variable is unset. With neither variable there is no base folder and
    // the result is empty. An identifier that is empty, climbs out of the base folder or contains
    // a NUL also gives an empty result, even though /data is usable.
    const std::vector<Case> cases = {
        {"/data", "/home/u", "com.mcpe.maroway", "/data/com.mcpe.maroway"},
        {nullptr, "/home/u", "com.mcpe.maroway", "/home/u/.local/share/com.mcpe.maroway"},
        {"relative/xdg", "/home/u", "app", "/home/u/.local/share/app"},  // XDG wants absolute paths
        {nullptr, nullptr, "app", ""},
        {"/data", "/home/u", "", ""},
        {"/data", "/home/u", "..", ""},
        {"/data", "/home/u", "../escape", ""},
        {"/data", "/home/u", std::string("a\0b", 3), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Declared inside the loop, so both variables get their old values back before the next
        // case sets its own.
        EnvVar xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(DefaultPersistentDataFolder(c.id).string(), c.expected);
    }
}

}  // namespace
}  // namespace engine::testing
