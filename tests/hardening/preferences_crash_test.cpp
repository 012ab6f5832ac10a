// A child writing preferences through the engine's store is killed at random moments. Each kill
// must leave the file as one complete state the store wrote (never a torn one), no completed
// write may be undone, and the next start must read the file without setting it aside and clear
// the temporaries the kill left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "tests/hardening/kill_child.h"

namespace {

using namespace hardening;

constexpr const char* AppId = "com.maroway.test";

// Large enough that a write spans many system calls; its length changes with i, so a file cut
// short or mixed from two writes cannot pass for a whole one.
std::string Blob(int i) {
    std::string s = "blob " + std::to_string(i) + ":";
    s.append(std::size_t{96 * 1024} + static_cast<std::size_t>(i) * 7919 % 32768,
             static_cast<char>('a' + i % 26));
    return s;
}

struct Seen {
    int step = -1;  // the last step fully recorded
    int blob = -1;  // the blob on disk: step or step + 1 (the blob is written first)
};

// What is wrong with the file's text, empty when it is one of the states the writer makes.
std::string Check(const std::string& text, Seen& seen) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return "not a JSON object";
    if (json.value("consent", -1) != 1 || json.value("language", "") != "pt")
        return "a key written before the run is lost";
    if (!json.contains("step") || !json["step"].is_number_integer()) return "no step";
    if (!json.contains("blob") || !json["blob"].is_string()) return "no blob";
    seen.step = json["step"].get<int>();
    const auto blob = json["blob"].get<std::string>();
    int index = -1;
    if (std::sscanf(blob.c_str(), "blob %d:", &index) != 1 || blob != Blob(index))
        return "the blob is not one that was written";
    seen.blob = index;
    if (seen.blob != seen.step && seen.blob != seen.step + 1)
        return "step " + std::to_string(seen.step) + " beside blob " + std::to_string(seen.blob);
    return {};
}

// Continues the writer's sequence from what the store read at start, until killed or done.
int Writer(const fs::path& data, const fs::path& assets, int steps,
           const std::function<void()>& ready) {
    engine::EngineOptions options;
    options.paths = {data, assets, AppId};
    engine::Engine engine(std::move(options));
    auto& prefs = engine.Prefs();
    if (prefs.GetInt("consent") != 1 || !prefs.HasKey("step")) return 2;  // the start lost state
    const int from = prefs.GetInt("step") + 1;
    ready();
    for (int i = from; i < from + steps; ++i) {
        if (!prefs.SetString("blob", Blob(i)) || !prefs.SetInt("step", i)) return 3;
    }
    return 0;
}

// Files beside the preference file that a start must keep: a temporary of a running process and
// names that only look like a temporary. All carry this process's id, which the store takes as
// gone (an earlier process with the same id left its temporaries).
std::vector<std::string> KeptNames() {
    const std::string me = std::to_string(::getpid());
    return {".prefs.json.tmp-" + std::to_string(::getppid()) + "-0",  // another running instance
            ".prefs.json.tmp-" + me,
            ".prefs.json.tmp-" + me + "-",
            ".prefs.json.tmp-" + me + "-01",
            ".prefs.json.tmp-0" + me + "-1",
            ".prefs.json.tmp-" + me + "-1.bak",
            ".prefs.json.part-" + me + "-1",
            ".other.json.tmp-" + me + "-1",
            "prefs.json.tmp-" + me + "-1"};
}

bool AnySetAside(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

TEST(PreferencesCrashTest, KilledWhileWritingLeavesAWholeStateThatTheNextStartReads) {
    ScratchDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const fs::path data = tmp.Path() / "data";
    const fs::path assets = tmp.Path() / "assets";
    const fs::path file = data / "prefs.json";
    fs::create_directories(data);
    fs::create_directories(assets);
    const auto kept = KeptNames();
    for (const auto& name : kept) WriteAll(data / name, "{\"half");
    const std::string notAFile = ".prefs.json.tmp-" + std::to_string(::getpid()) + "-7";
    fs::create_directory(data / notAFile);
    // Children see this process running, so this one stays until this process opens the store.
    const fs::path ownLeftover = data / (".prefs.json.tmp-" + std::to_string(::getpid()) + "-5");
    engine::LogCapture log(engine::DebugLog());
    {
        engine::PreferenceStore prefs(file);
        ASSERT_TRUE(prefs.SetInt("consent", 1));
        ASSERT_TRUE(prefs.SetString("language", "pt"));
        ASSERT_TRUE(prefs.SetString("blob", Blob(0)));
        ASSERT_TRUE(prefs.SetInt("step", 0));
    }

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<long> delay(0, 15000);
    constexpr int Runs = 60;
    constexpr int StepsPerRun = 40;  // more than fit in the longest delay: most runs end by a kill
    Seen last;
    last.step = last.blob = 0;
    int killed = 0;
    for (int run = 0; run < Runs; ++run) {
        const auto end = RunChild(
            [&](const std::function<void()>& ready) {
                return Writer(data, assets, StepsPerRun, ready);
            },
            delay(rng));
        ASSERT_TRUE(end.ready) << "run " << run << ": the writer did not start (exit "
                               << end.exitCode << ")";
        if (!end.killed) {
            ASSERT_EQ(end.exitCode, 0) << "run " << run << ": the writer failed";
        }
        killed += end.killed;

        ASSERT_TRUE(fs::exists(file)) << "run " << run << ": the preference file is gone";
        Seen seen;
        const std::string problem = Check(ReadAll(file), seen);
        ASSERT_EQ(problem, "") << "run " << run << " left a torn preference file";
        EXPECT_GE(seen.blob, last.blob) << "run " << run << ": a completed write was undone";
        EXPECT_GE(seen.step, last.step) << "run " << run << ": a completed write was undone";
        if (!end.killed) {
            EXPECT_EQ(seen.step, last.step + StepsPerRun);
        }
        last = seen;

        if (run == 0) WriteAll(ownLeftover, "{\"half");
        // The next start reads what was left, as a whole, and removes the dead writers' temporaries.
        engine::PreferenceStore next(file);
        EXPECT_EQ(next.GetInt("step", -1), seen.step);
        EXPECT_EQ(next.GetString("blob"), Blob(seen.blob));
        ASSERT_FALSE(AnySetAside(data))
            << "run " << run << ": the next start found the file unreadable";
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(name.starts_with(".prefs.json.tmp-") &&
                         std::find(kept.begin(), kept.end(), name) == kept.end() &&
                         name != notAFile)
                << "run " << run << " left " << name;
        }
        for (const auto& name : kept)
            EXPECT_TRUE(fs::exists(data / name)) << "run " << run << " removed " << name;
        EXPECT_TRUE(fs::is_directory(data / notAFile)) << "run " << run;
    }
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const engine::LogLine& line) {
        return line.level == engine::LogLevel::Info &&
               line.text.find(ownLeftover.string()) != std::string::npos;
    })) << "the removal of a leftover is not logged";
    RecordProperty("killed", killed);
    RecordProperty("steps", last.step);

    // After all those kills a writer still starts from the file and runs to its end.
    const auto end = RunChild(
        [&](const std::function<void()>& ready) { return Writer(data, assets, 3, ready); }, -1);
    EXPECT_EQ(end.exitCode, 0);
    Seen seen;
    EXPECT_EQ(Check(ReadAll(file), seen), "");
    EXPECT_EQ(seen.step, last.step + 3);
}

// After a crash a new process may be given the crashed one's id (a sandbox hands out the same few),
// and the temporaries the crash left then carry the very names the new process picks for its own.
TEST(PreferencesCrashTest, TemporariesLeftByADeadProcessWithTheSameIdDoNotBlockAWrite) {
    ScratchDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const fs::path file = tmp.Path() / "prefs.json";
    // Left after the store opened: opening would have removed them.
    engine::PreferenceStore prefs(file);
    constexpr int Left = 64;
    for (int n = 0; n < Left; ++n) {
        WriteAll(tmp.Path() /
                     (".prefs.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)),
                 "{\"half");
    }
    for (int i = 0; i < Left; ++i)
        ASSERT_TRUE(prefs.SetInt("step", i)) << "write " << i << " was refused";
    EXPECT_EQ(engine::PreferenceStore(file).GetInt("step", -1), Left - 1);
}

}  // namespace
