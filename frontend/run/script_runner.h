// Runs a script against an app: starts it in a fresh engine, drives frames and input, checks
// expectations, and writes the transcript (every log line and observation, stamped with the
// engine's time as "[  12.350] ").
//
// Exit codes of Run(): 0 every expectation held, 1 some failed (reported as
// "FILE:LINE: expected ..., got ..."), 2 a script error (reported at once, the run stops),
// 3 the app could not start.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "frontend/run/script.h"

namespace frontend {

// What the runner needs from the app beyond the engine. Each hook may be empty; a command whose
// hook is empty is a script error ("not available").
struct ScriptHooks {
    // Builds the scene into a fresh engine and starts it; throws std::exception on failure.
    std::function<void(engine::Engine&)> startApp;
    // Name of the object carrying the page stack's active page; nullopt when there is none.
    std::function<std::optional<std::string>(engine::Engine&)> activePage;
    // "primary"/"secondary" and a profile name; returns an error text, empty on success. Called
    // for the command and again after each restart (profiles are the runner's setting).
    std::function<std::string(const std::string& network, const std::string& profile)>
        setAdsProfile;
    // "close", "watch", "skip"; returns an error text (e.g. "no ad is showing"), empty on success.
    std::function<std::string(const std::string& action)> adAction;
    // "interstitial", "rewarded" or "none".
    std::function<std::string()> showingAd;
    // The full-screen ad covering the app now ("primary interstitial ad UNIT"), empty when none. As in
    // the window, a press or the back key then reaches the ad, never the page beneath.
    std::function<std::string()> coveringAd;
    // The back key on the covering ad, at engine time now: ends it as the window's back key does;
    // returns what became of it ("closed", "watched", "skipped").
    std::function<std::string(double now)> backOnAd;
    // What took the last back key that reached the app ("the WatchAdPopup popup (closed)"), empty
    // when nothing took it; reading it clears it.
    std::function<std::string()> backKeyReceiver;
    std::function<bool()> bannerShown;
    // Writes a PNG; returns an error text, empty on success. Empty hook: a note in the transcript.
    std::function<std::string(engine::Engine&, const std::filesystem::path&)> screenshot;
};

struct ScriptRunOptions {
    engine::EngineOptions engine;            // paths, screen, clock; a new engine for each start
    std::string scriptName = "script";       // for messages: "<scriptName>:<line>: ..."
    std::filesystem::path screenshotFolder;  // relative screenshot files resolve here
    bool echoCommands = true;                // "> click ..." lines in the transcript
    std::vector<std::pair<std::string, std::string>> adsProfiles;  // applied before the first start
};

class ScriptRunner {
public:
    ScriptRunner(ScriptRunOptions options, ScriptHooks hooks, std::ostream& transcript,
                 std::ostream& errors);
    ~ScriptRunner();

    // Parses and runs the script text; returns the exit code.
    int Run(std::string_view scriptText);
    // Runs already parsed commands.
    int Run(const std::vector<ScriptCommand>& commands);
    // The same one command at a time, for a walk that chooses each command from what the app
    // shows: Begin starts the app, Step runs a command, End closes the app. Each returns the exit
    // code; once one is not 0 the app is closed and the run is over.
    int Begin();
    int Step(const ScriptCommand& cmd);
    int End();

    engine::Engine* CurrentEngine() { return engine_.get(); }
    int FailedExpectations() const { return failed_; }

private:
    // The table of commands (script_commands.cpp): its entries run on the runner's insides.
    friend std::span<const CommandInfo> Commands();
    static const std::vector<CommandInfo>& CommandTable();

    struct Stop {
        int code;
    };
    void StartApp();
    void CloseApp();
    void Expect(const ScriptCommand& cmd, bool ok, const std::string& expected,
                const std::string& got);
    [[noreturn]] void ScriptFail(const ScriptCommand& cmd, const std::string& message);
    engine::SceneObject& Resolve(const ScriptCommand& cmd, const std::string& path);
    // The component C on the object at the command's PATH (its first argument) or, with under,
    // the first one below it; else the script's error "'PATH' <lacking>".
    template <class C>
    C& ComponentAt(const ScriptCommand& cmd, std::string_view lacking, bool under = false);
    // The app's hook the command needs; else the script's error "<command> is not available:
    // <lacking>".
    template <class Hook>
    const Hook& HookFor(const ScriptCommand& cmd, const Hook& hook, std::string_view lacking);
    void Note(const std::string& text);
    void NoteInput(const std::string& text);
    // Between frames: SIGTERM or SIGINT ends the run (frontend/run/stop_signal.h).
    void StopIfSignalled();
    void FlushPending();
    double Now() const;

    // What the commands do, beyond a few lines in the table.
    void AdvanceSeconds(double seconds);
    void AdvanceFrames(long long frames);
    void Press(const ScriptCommand& cmd);
    void BackKey();
    std::string CoveringAd() const;
    // Frames until reached() holds or 30 s of real time have passed; whether it held.
    bool WaitUntil(const std::function<bool()>& reached);
    void WaitUntilActive(const ScriptCommand& cmd);
    void WaitUntilShown(const ScriptCommand& cmd, bool visible);
    void ExpectShown(const ScriptCommand& cmd, bool visible);
    void ExpectScroll(const ScriptCommand& cmd);
    void ExpectFile(const ScriptCommand& cmd, bool exists);
    void Mark();
    void Restart(const ScriptCommand& cmd);
    void SetAds(const ScriptCommand& cmd);
    void Screenshot(const ScriptCommand& cmd);

    ScriptRunOptions options_;
    ScriptHooks hooks_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<engine::Engine> engine_;
    double timeOffset_ = 0;  // time of earlier runs, so stamps keep rising across restarts

    // Everything written since the start, shared with sinks that may run on other threads.
    struct Record {
        std::mutex mutex;
        std::vector<std::string> logLines;
        std::vector<std::string> observations;  // "kind detail"
        std::vector<std::string> pending;       // transcript lines not yet printed
        int sounds = 0;
    };
    std::shared_ptr<Record> record_;
    void ExpectLine(const ScriptCommand& cmd, const std::vector<std::string> Record::*lines,
                    std::size_t mark, bool wanted, const char* what);

    std::size_t logMark_ = 0;
    std::size_t observationMark_ = 0;
    int soundMark_ = 0;
    int failed_ = 0;
    int expectations_ = 0;
};

// "[  12.350] " for a time in seconds.
std::string TimeStamp(double seconds);

}  // namespace frontend
