// The script runner on a small scene of its own: transcript, expectations, script errors,
// presses through the raycast, marks, restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "engine/widgets.h"
#include "frontend/run/script_runner.h"
#include "tests/test_names.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Class-wide state of the "app": must start afresh on restart, as in a new process.
int gStarts = 0;
// Unlike gStarts, this count is cleared by the reset callback below. After a restart the next
// click therefore logs "ok pressed 1" again, while the `clicks` pref on disk still holds the older
// number until that click overwrites it.
int gClicksThisProcess = 0;

// Canvas with a button "Panel/okButton" (logs, plays a sound, writes a pref), a toggle, a label
// under "Panel/title", a hidden object, and a popup "Cover" over a second button when asked.
void BuildSmallScene(engine::Engine& engine, bool coverSecond) {
    // Counts scene builds over a whole run and is not cleared by a restart, so a script with one
    // `restart` leaves it at 2.
    ++gStarts;
    engine::Engine::OnReset([] { gClicksThisProcess = 0; });
    auto& scene = engine.GetScene();
    auto& canvas = scene.CreateObject("Canvas");
    auto& root = canvas.AddComponent<engine::LayoutRect>();
    root.sizeDelta = {1080, 1920};
    canvas.AddComponent<engine::Canvas>();
    auto& panel = scene.CreateObject("Panel", &canvas);
    panel.AddComponent<engine::LayoutRect>().sizeDelta = {1080, 1920};

    auto& ok = scene.CreateObject("okButton", &panel);
    auto& okRect = ok.AddComponent<engine::LayoutRect>();
    okRect.sizeDelta = {300, 100};
    okRect.anchoredPosition = {0, 400};
    ok.AddComponent<engine::Image>();
    auto& source = ok.AddComponent<engine::AudioSource>();
    auto& button = ok.AddComponent<engine::Button>();
    // One click leaves a sound, a log line and a pref, so a script can check the same press in
    // three ways. The count goes up before it is logged and stored, so the first click reports 1.
    button.onClick
        .AddListener([&engine, &source] {
            source.PlayOneShot(engine::AudioClip{"click"});
            ++gClicksThisProcess;
            engine::LogInfo("ok pressed " + std::to_string(gClicksThisProcess));
            engine.Prefs().SetInt("clicks", gClicksThisProcess);
        })
        .Detach();

    auto& second = scene.CreateObject("secondButton", &panel);
    auto& secondRect = second.AddComponent<engine::LayoutRect>();
    secondRect.sizeDelta = {300, 100};
    secondRect.anchoredPosition = {0, -400};
    second.AddComponent<engine::Image>();
    second.AddComponent<engine::Button>()
        .onClick.AddListener([] { engine::LogInfo("second pressed"); })
        .Detach();

    auto& toggle = scene.CreateObject("soundToggle", &panel);
    auto& toggleRect = toggle.AddComponent<engine::LayoutRect>();
    toggleRect.sizeDelta = {200, 100};
    toggle.AddComponent<engine::Image>();
    toggle.AddComponent<engine::Toggle>()
        .onValueChanged
        .AddListener([](bool on) { engine::LogInfo(std::string("toggle ") + (on ? "on" : "off")); })
        .Detach();

    // The label sits on the child "text", not on "title" itself, so `expect text Panel/title`
    // holds only if the runner looks below the named object. okButton has no label at or below it
    // and serves as the error case.
    auto& title = scene.CreateObject("title", &panel);
    auto& holder = scene.CreateObject("text", &title);
    holder.AddComponent<engine::LayoutRect>();
    holder.AddComponent<engine::TextLabel>().text = "Hello";

    // Inactive but still in the scene: `expect hidden` has to find the object and see that it is
    // off, whereas a name that matches nothing is a script error.
    scene.CreateObject("hiddenThing", &panel).SetActive(false);

    // Cover shares secondButton's anchored position and is larger both ways, 1080 by 400 against
    // 300 by 100, so it spans the whole button. okButton lies 800 units away and stays free. Cover
    // is created after Panel under the same canvas, and has an Image but no Button, so it takes a
    // press and does nothing with it.
    if (coverSecond) {
        auto& cover = scene.CreateObject("Cover", &canvas);
        auto& coverRect = cover.AddComponent<engine::LayoutRect>();
        coverRect.sizeDelta = {1080, 400};
        coverRect.anchoredPosition = {0, -400};
        cover.AddComponent<engine::Image>();
    }
    engine.StartScene();
}

// A data folder of its own per test, the runner's two streams, and one run.
class Harness {
public:
    // The process id and test name keep tests that run at the same time apart. The name of a
    // parameterised test contains a slash, so the folder can be nested and needs
    // create_directories. The counters are globals shared by the tests in this process, so they
    // are zeroed here.
    Harness() {
        folder_ = fs::temp_directory_path() /
                  ("maroway_runner_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        gStarts = 0;
        gClicksThisProcess = 0;
    }
    ~Harness() { fs::remove_all(folder_); }

    // Runs a script from start to end and returns the runner's exit code: 0 when the expectations
    // held, 1 when some failed, 2 for a script error and 3 when the app could not start. The
    // streams are emptied first, so after a second call they hold that run alone.
    int RunScript(const std::string& script, bool coverSecond = false,
                  const std::function<void(ScriptHooks&)>& moreHooks = {}) {
        ScriptRunOptions options;
        options.engine.simulated = true;
        options.engine.paths.persistentDataFolder = folder_;
        options.scriptName = "t.mwscript";
        ScriptHooks hooks;
        // The runner calls this once for each start, so a `restart` in the script builds the scene
        // again with the same cover setting.
        hooks.startApp = [coverSecond](engine::Engine& e) { BuildSmallScene(e, coverSecond); };
        hooks.activePage = [](engine::Engine&) -> std::optional<std::string> { return "Panel"; };
        // Called last, so a test can add hooks or replace the two set above.
        if (moreHooks) moreHooks(hooks);
        out_.str("");
        err_.str("");
        ScriptRunner runner(std::move(options), std::move(hooks), out_, err_);
        return runner.Run(script);
    }

    fs::path folder_;
    std::ostringstream out_, err_;
};

// Harness is a base and not a member so that tests reach RunScript, the folder and the streams
// directly, and the parameterised fixture below can share it.
class ScriptRunnerTest : public testing::Test, public Harness {};

TEST_F(ScriptRunnerTest, PassingScriptExitsZeroWithATimeStampedTranscript) {
    int code = RunScript(
        "wait 0.5\n"
        "click Panel/okButton\n"
        "expect log \"ok pressed 1\"\n"
        "expect sound 1\n"
        "expect pref clicks \"1\"\n"
        "expect file prefs.json\n"
        "expect nofile nothing/here\n"
        "expect text Panel/title \"Hello\"\n"
        "expect visible Panel/okButton\n"
        "expect hidden hiddenThing\n"
        "expect active Panel\n"
        "toggle Panel/soundToggle on\n"
        "expect log \"toggle on\"\n"
        "toggle Panel/soundToggle on\n"
        "frames 3\n");
    EXPECT_EQ(code, 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    std::string t = out_.str();
    EXPECT_THAT(t, HasSubstr("[   0.000] > wait 0.5\n"));
    // A command is stamped when it begins, not when it ends: `wait 0.5` carries 0.000 and the
    // click after it 0.500.
    EXPECT_THAT(t, HasSubstr("[   0.500] > click Panel/okButton\n"));
    EXPECT_THAT(t, HasSubstr("] sound click\n"));
    EXPECT_THAT(t, HasSubstr("] ok pressed 1\n"));
    EXPECT_THAT(t, HasSubstr("reached Canvas/Panel/okButton\n"));
    // Comes from the second `toggle ... on`: asking for the state the toggle already has is noted
    // and is not an error.
    EXPECT_THAT(t, HasSubstr("toggle already on"));
    // Only `expect` lines are counted, ten of the fifteen commands; waits, clicks, toggles and
    // frames are not.
    EXPECT_THAT(t, HasSubstr("t.mwscript: 10 expectations held"));
    // Every transcript line but the summary carries the simulated time.
    std::istringstream lines(t);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("t.mwscript:")) continue;
        EXPECT_TRUE(line.starts_with("[")) << line;
    }
}

TEST_F(ScriptRunnerTest, FailedExpectationsAreReportedAndTheScriptRunsOnThenExitsOne) {
    int code = RunScript(
        "expect text Panel/title \"Goodbye\"\n"
        "expect pref clicks \"3\"\n"
        "click Panel/okButton\n"
        "expect sound 2\n"
        "expect nolog \"ok pressed\"\n");
    EXPECT_EQ(code, 1);
    std::string e = err_.str();
    EXPECT_THAT(e, HasSubstr("t.mwscript:1: expected text \"Goodbye\", got \"Hello\"\n"));
    EXPECT_THAT(e, HasSubstr("t.mwscript:2: expected clicks = \"3\", got no such key\n"));
    EXPECT_THAT(e, HasSubstr("t.mwscript:4: expected 2 click sounds, got 1\n"));
    EXPECT_THAT(
        e,
        HasSubstr(
            "t.mwscript:5: expected no log line containing \"ok pressed\", got \"ok pressed 1\""));
    EXPECT_THAT(e, HasSubstr("4 of 4 expectations failed"));
    // The click after the failures still ran.
    EXPECT_THAT(out_.str(), HasSubstr("ok pressed 1"));
}

// `says` holds the script name, the line and the start of the message. Each script ends with a
// click on okButton, whose log line would show that the run went past the error.
struct ScriptErrorCase {
    const char* name;
    const char* script;
    const char* says;
};

class ScriptRunnerErrors : public testing::TestWithParam<ScriptErrorCase>, public Harness {};

TEST_P(ScriptRunnerErrors, StopAtOnceWithExitTwoAndTheLine) {
    int code = RunScript(GetParam().script);
    EXPECT_EQ(code, 2);
    EXPECT_THAT(err_.str(), HasSubstr(GetParam().says));
    // Nothing after the bad line ran.
    EXPECT_THAT(out_.str(), Not(HasSubstr("ok pressed")));
    // A script error ends the run without the summary of expectations, so exit code 2 is not mixed
    // up with failed checks.
    EXPECT_THAT(err_.str(), Not(HasSubstr("expectations")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptRunnerErrors,
    testing::Values(
        ScriptErrorCase{"UnknownCommand", "wait 1\nfly away\nclick Panel/okButton\n",
                        "t.mwscript:2: error: unknown command 'fly'"},
        ScriptErrorCase{"UnknownObject", "wait 1\nclick Panel/nothing\nclick Panel/okButton\n",
                        "t.mwscript:2: error: 'Panel/nothing' names no object in the scene"},
        ScriptErrorCase{"ExpectationOnUnknownObject",
                        "expect visible Nowhere\nclick Panel/okButton\n",
                        "t.mwscript:1: error: 'Nowhere' names no"},
        ScriptErrorCase{"ToggleOnAButton", "toggle Panel/okButton on\nclick Panel/okButton\n",
                        "t.mwscript:1: error: 'Panel/okButton' is not a toggle"},
        ScriptErrorCase{"ScrollOnAPanel", "scroll Panel 0 1\nclick Panel/okButton\n",
                        "t.mwscript:1: error: 'Panel' is not a scroll view"},
        ScriptErrorCase{"TextOfAButton", "expect text Panel/okButton \"x\"\nclick Panel/okButton\n",
                        "t.mwscript:1: error: 'Panel/okButton' has no text label"},
        ScriptErrorCase{"AdsWithoutAdNetworks", "ads primary fill\nclick Panel/okButton\n",
                        "t.mwscript:1: error: ads is not available"},
        ScriptErrorCase{"ExpectAdWithoutAdNetworks",
                        "wait 1\nexpect ad none\nclick Panel/okButton\n",
                        "t.mwscript:2: error: expect ad is not available"}),
    test_names::ByName{});

TEST_F(ScriptRunnerTest, APressReachesThePopupThatCoversTheWidget) {
    // Hitting something other than the named widget is not an error, so the exit code stays 0. The
    // transcript names both what was reached and what was meant.
    int code = RunScript("click Panel/secondButton\nexpect nolog \"second pressed\"\n",
                         /*coverSecond=*/true);
    EXPECT_EQ(code, 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("reached Canvas/Cover (not Canvas/Panel/secondButton)"));
}

// A full-screen ad covers the whole app: the press and the back key go to it, the app sees neither,
// and the transcript (and expect observed) says so.
TEST_F(ScriptRunnerTest, UnderAFullScreenAdThePressAndTheBackKeyReachTheAd) {
    // Both hooks share this state by reference. An empty string from coveringAd means that no ad
    // is up. The first `back` makes backOnAd clear the flag, so the second `back` and the last
    // click reach the app, and backs ends with one entry.
    bool adUp = true;
    std::vector<double> backs;
    auto ad = [&](ScriptHooks& hooks) {
        hooks.coveringAd = [&]() -> std::string {
            return adUp ? "primary interstitial ad u1" : "";
        };
        hooks.backOnAd = [&](double now) -> std::string {
            backs.push_back(now);
            adUp = false;
            return "closed";
        };
    };
    int code = RunScript(
        "wait 1\n"
        "click Panel/okButton\n"
        "expect nolog \"ok pressed\"\n"
        "expect sound 0\n"
        "expect observed \"reached the primary interstitial ad u1 (not Canvas/Panel/okButton)\"\n"
        "back\n"
        "expect observed \"back key reached the primary interstitial ad u1 (closed)\"\n"
        "back\n"
        "expect observed \"back key reached the app\"\n"
        "click Panel/okButton\n"
        "expect log \"ok pressed 1\"\n",
        false, ad);
    EXPECT_EQ(code, 0) << err_.str() << out_.str();
    ASSERT_EQ(backs.size(), 1u);
    // The wait ends at 1.0 and one frame of 1/60 s passes before the back key arrives, so about
    // 1.0167 is expected. The tolerance of 0.001 is far below a frame, so a time one frame off
    // fails. Expectations in between must not advance the clock.
    EXPECT_NEAR(backs[0], 1.0 + 1.0 / 60, 1e-3) << "the engine's time is handed to the ad";
}

// The first press falls before the mark, so its log line and sound no longer count. After the
// second press the log window holds "ok pressed 2" and the sound count is 1, not 2. The click
// counter itself is not touched by a mark.
TEST_F(ScriptRunnerTest, MarkStartsNewWindowsForLogAndSound) {
    int code = RunScript(
        "click Panel/okButton\n"
        "mark\n"
        "expect nolog \"ok pressed 1\"\n"
        "expect sound 0\n"
        "click Panel/okButton\n"
        "expect log \"ok pressed 2\"\n"
        "expect sound 1\n");
    EXPECT_EQ(code, 0) << err_.str();
}

// Two clicks store 2. The restart keeps that pref but clears the counter in memory, so the next
// click stores 1 over it. A 3 there would mean that the class-wide state had survived.
TEST_F(ScriptRunnerTest, RestartKeepsTheDataFolderAndStartsClassWideStateAfresh) {
    int code = RunScript(
        "click Panel/okButton\n"
        "click Panel/okButton\n"
        "expect pref clicks \"2\"\n"
        "wait 1\n"
        "restart\n"
        "expect pref clicks \"2\"\n"
        "click Panel/okButton\n"
        "expect pref clicks \"1\"\n"
        "expect log \"ok pressed 1\"\n");
    EXPECT_EQ(code, 0) << err_.str();
    EXPECT_EQ(gStarts, 2);
    // Time stamps keep rising across the restart.
    std::string t = out_.str();
    auto restart = t.find("> restart");
    ASSERT_NE(restart, std::string::npos);
    // The same expectation also appears before the restart, so the search starts from the
    // restart's position.
    auto after = t.find("> expect pref clicks \"2\"", restart);
    ASSERT_NE(after, std::string::npos);
    // Searching backwards from the command finds the bracket that opens its own stamp. std::stod
    // skips the padding spaces and stops at the closing bracket.
    double stamp = std::stod(t.substr(t.rfind('[', after) + 1));
    // The script waits one second before restarting, so a clock that began again at zero would
    // fall short of this.
    EXPECT_GE(stamp, 1.0);
}

// The sound was observed before the mark, so the second check sees an empty window. The message's
// "0 observations" also shows that neither the mark nor the passed expectation counts as one.
TEST_F(ScriptRunnerTest, ExpectObservedLooksAtObservationsSinceTheMark) {
    int code = RunScript(
        "click Panel/okButton\n"
        "expect observed \"sound click\"\n"
        "mark\n"
        "expect observed \"sound\"\n");
    EXPECT_EQ(code, 1);
    EXPECT_THAT(
        err_.str(),
        HasSubstr(
            "t.mwscript:4: expected an observation containing \"sound\", got none in 0 observations"));
}

// The page changes when a worker thread's report arrives, in real time: the command waits for it.
TEST_F(ScriptRunnerTest, WaitUntilActiveWaitsForWorkOnAnotherThread) {
    // The worker reports only once the runner has looked several times, so the command must keep
    // waiting across frames for it.
    std::atomic<bool> reported{false};
    // Holds the worker back until the runner has asked for the page five times. The first four
    // looks therefore answer "Panel", and the command cannot pass on its first try.
    std::promise<void> looked;
    int looks = 0;
    std::thread worker;
    // The options are built by hand here, with `simulated` left at its default, unlike in
    // RunScript.
    ScriptRunOptions options;
    options.engine.paths.persistentDataFolder = folder_;
    options.scriptName = "t.mwscript";
    ScriptHooks hooks;
    // This hook may run only once in this test, so the script must not contain `restart`:
    // get_future can be called once for a promise, and assigning to a thread that is still
    // joinable ends the process.
    hooks.startApp = [&](engine::Engine& e) {
        BuildSmallScene(e, false);
        worker = std::thread([&reported, done = looked.get_future()] {
            done.wait();
            reported = true;
        });
    };
    hooks.activePage = [&](engine::Engine&) -> std::optional<std::string> {
        // The test is for exactly 5 because setting a promise a second time throws.
        if (++looks == 5) looked.set_value();
        return reported ? "ResultPage" : "Panel";
    };
    ScriptRunner runner(std::move(options), std::move(hooks), out_, err_);
    // EXPECT and not ASSERT, so that a failure still reaches the join below; leaving the test with
    // a joinable thread would end the process.
    EXPECT_EQ(runner.Run("wait until active ResultPage\nexpect active ResultPage\n"), 0)
        << err_.str();
    worker.join();
}

TEST_F(ScriptRunnerTest, AnAppThatCannotStartExitsThree) {
    ScriptRunOptions options;
    options.engine.paths.persistentDataFolder = folder_;
    options.scriptName = "t.mwscript";
    ScriptHooks hooks;
    // An exception out of startApp becomes exit code 3, with its text in the message. The message
    // names no line, since no script command is at fault.
    hooks.startApp = [](engine::Engine&) { throw std::runtime_error("pack refused"); };
    ScriptRunner runner(std::move(options), std::move(hooks), out_, err_);
    EXPECT_EQ(runner.Run("wait 1\n"), 3);
    EXPECT_THAT(err_.str(), HasSubstr("t.mwscript: the app could not start: pack refused"));
}

TEST_F(ScriptRunnerTest, WithoutAnAppTheRunnerStartsAnEmptySceneOfItsOwn) {
    ScriptRunOptions options;
    options.engine.paths.persistentDataFolder = folder_;
    options.scriptName = "t.mwscript";
    // With empty hooks there is no startApp to call, yet waits, log checks, restart and frames
    // still work on the runner's own scene.
    ScriptRunner runner(std::move(options), ScriptHooks{}, out_, err_);
    EXPECT_EQ(runner.Run("wait 2\nexpect nolog \"error:\"\nrestart\nframes 2\n"), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("[   2.000] > expect nolog"));
}

}  // namespace
}  // namespace frontend
