// Device services: the preference store, atomic file writes, the debug log's sinks and paths.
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

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// ---- preference store --------------------------------------------------------------------------

class Prefs : public EngineTest {
protected:
    fs::path File() const { return temp_.path() / "prefs.json"; }
    TempFolder temp_;
};

TEST_F(Prefs, EverySetIsOnDiskAtOnceAndReadBackByTheNextStore) {
    {
        PreferenceStore store(File());
        EXPECT_FALSE(store.HasKey("consent"));
        EXPECT_TRUE(store.SetInt("consent", 1));
        // On disk before anything else happens: a crash now loses nothing.
        EXPECT_THAT(Read(File()), HasSubstr("\"consent\": 1"));
        EXPECT_TRUE(store.SetString("locale", "pt"));
        EXPECT_TRUE(store.SetString("name", "caf\xc3\xa9 \"quoted\""));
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
    EXPECT_EQ(again.GetString("consent", "none"), "none");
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
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"truncated", "{\"consent\": 1, \"loc", "not valid JSON"},
        {"an array", "[1, 2]", "not a JSON object"},
        {"a fraction", "{\"consent\": 1.5}", "\"consent\" is neither a string nor a 32-bit integer"},
        {"too large", "{\"consent\": 4294967296}", "neither a string nor a 32-bit integer"},
        {"wraps to -1 if read signed", "{\"consent\": 18446744073709551615}", "neither a string nor a 32-bit integer"},
        {"below the int range", "{\"consent\": -2147483649}", "neither a string nor a 32-bit integer"},
        {"nested", "{\"consent\": {}}", "neither a string nor a 32-bit integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / "prefs.json";
        Write(file, c.text);
        capture_.Clear();
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("consent"));
        const auto lines = capture_.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_THAT(lines[0].text, HasSubstr(file.string()));
        EXPECT_THAT(lines[0].text, HasSubstr(c.reason));
        EXPECT_THAT(lines[0].text, HasSubstr("moved aside to"));
        // The old bytes are kept beside it, untouched.
        const auto names = Names(folder.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_THAT(names[0], ::testing::StartsWith("prefs.json.corrupt-"));
        EXPECT_EQ(Read(folder.path() / names[0]), c.text);
        // And the store works from empty.
        EXPECT_TRUE(store.SetInt("consent", 0));
        EXPECT_EQ(PreferenceStore(file).GetInt("consent", 9), 0);
    }
}

TEST_F(Prefs, FailedWriteIsReportedAndKeepsTheValueInMemory) {
    Write(temp_.path() / "blocker", "a file where the folder should be");
    PreferenceStore store(temp_.path() / "blocker" / "prefs.json");
    EXPECT_FALSE(store.SetString("locale", "ru"));
    EXPECT_EQ(store.GetString("locale"), "ru");
    EXPECT_TRUE(capture_.Contains("Preferences could not be saved to " + (temp_.path() / "blocker" / "prefs.json").string()));
}

TEST_F(Prefs, EngineKeepsItsStoreInTheDataFolder) {
    {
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
    EXPECT_EQ(WriteFileAtomic(file, "first"), "");
    EXPECT_EQ(WriteFileAtomic(file, "second, longer"), "");
    EXPECT_EQ(Read(file), "second, longer");
    const std::string error = WriteFileAtomic(temp.path() / "missing" / "data.txt", "x");
    EXPECT_THAT(error, HasSubstr("cannot create"));
    EXPECT_THAT(error, HasSubstr((temp.path() / "missing").string()));
    EXPECT_THAT(Names(temp.path()), ElementsAre("data.txt"));
}

// ---- debug log ---------------------------------------------------------------------------------

TEST_F(EngineTest, CaptureGetsEachLineWithItsLevelAndTheEngineTime) {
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
    EXPECT_NEAR(lines[2].time, 1.5 + 1.0 / 60, 1e-6);
    EXPECT_TRUE(capture_.Contains("warning"));
    capture_.Clear();
    EXPECT_FALSE(capture_.Contains("line"));
}

TEST(LogSinks, FileSinkWritesEveryLevelAndAnUnopenableFileIsReported) {
    TempFolder temp;
    const fs::path path = temp.path() / "log.txt";
    {
        Log log;
        LogCapture capture(log);
        log.EnableFile(path.string());
        log.Info("started");
        log.Warning("slow ad");
        log.Error("install failed");
        Write(temp.path() / "blocker", "a file where a folder should be");
        const fs::path bad = temp.path() / "blocker" / "log.txt";
        log.EnableFile(bad.string());
        EXPECT_TRUE(capture.Contains("Log file " + bad.string() + " cannot be opened"));
    }
    const std::string text = Read(path);
    EXPECT_THAT(text, HasSubstr("[info] started"));
    EXPECT_THAT(text, HasSubstr("[warning] slow ad"));
    EXPECT_THAT(text, HasSubstr("[error] install failed"));
}

TEST(LogSinks, EngineWritesItsFileLogInTheDataFolder) {
    TempFolder temp;
    {
        EngineOptions options;
        options.paths.persistentDataFolder = temp.path();
        options.fileLog = true;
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
    log.EnableConsole(false);
    log.Warning("not shown");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("[warning] shown"));
    EXPECT_THAT(err, ::testing::Not(HasSubstr("not shown")));
}

// ---- paths -------------------------------------------------------------------------------------

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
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
        EnvVar xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(DefaultPersistentDataFolder(c.id).string(), c.expected);
    }
}

}  // namespace
}  // namespace engine::testing
