/*
 * Carries a script from parsing to exit code: Begin makes the engine and subscribes to its log and
 * observations, Step runs one command, and End closes the app and sums up. The subscribed
 * callbacks do not print; they queue stamped lines in the mutex-guarded record_, and FlushPending
 * writes them out on the caller's thread. A script error or stop signal travels as a thrown Stop,
 * which Step turns into an exit code after closing the app. Step needs a Begin that returned 0,
 * because the helpers below it use engine_ without a null check.
 */
#include "frontend/run/script_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/check.h"
#include "frontend/run/stop_signal.h"

namespace frontend {

namespace {

const char* LevelPrefix(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Info: return "";
        case engine::LogLevel::Warning: return "warning: ";
        case engine::LogLevel::Error: return "error: ";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

}  // namespace

// The number is padded to eight characters, so stamps line up through 9999.999; from 10000.000 on
// the column widens by one.
std::string TimeStamp(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%8.3f] ", seconds);
    return buf;
}

ScriptRunner::ScriptRunner(ScriptRunOptions options, ScriptHooks hooks, std::ostream& transcript,
                           std::ostream& errors)
    : options_(std::move(options)),
      hooks_(std::move(hooks)),
      out_(transcript),
      err_(errors),
      record_(std::make_shared<Record>()) {}

ScriptRunner::~ScriptRunner() { CloseApp(); }

// With 12.5 s from earlier engines and the current one at 2.0 s, this gives 14.5; with no engine,
// just the 12.5.
double ScriptRunner::Now() const { return timeOffset_ + (engine_ ? engine_->GetTime().time : 0.0); }

// The lines of work still running on other threads belong before whatever is printed next.
void ScriptRunner::FlushPending() {
    if (engine_) engine_->AwaitBackgroundWork();
    std::vector<std::string> lines;
    {
        // The lock covers only the swap, so a callback on another thread never waits for stream
        // output.
        std::lock_guard lock(record_->mutex);
        lines.swap(record_->pending);
    }
    for (auto& l : lines) out_ << l << '\n';
    out_.flush();
}

void ScriptRunner::Note(const std::string& text) {
    FlushPending();
    out_ << TimeStamp(Now()) << text << '\n';
}

// What received a press or the back key: a transcript line that `expect observed` also sees.
void ScriptRunner::NoteInput(const std::string& text) {
    {
        // The block releases the mutex before Note, whose FlushPending locks it again; std::mutex
        // is not recursive.
        std::lock_guard lock(record_->mutex);
        record_->observations.push_back(text);
    }
    Note(text);
}

void ScriptRunner::StartApp() {
    for (auto& [network, profile] : options_.adsProfiles) {
        if (!hooks_.setAdsProfile) break;
        std::string error = hooks_.setAdsProfile(network, profile);
        if (!error.empty())
            throw std::runtime_error("ads " + network + " " + profile + ": " + error);
    }
    engine_ = std::make_unique<engine::Engine>(options_.engine);
    // The callbacks hold copies, not `this`: the shared record outlives any late caller, and the
    // offset stays that of this start even after CloseApp raises timeOffset_.
    auto record = record_;
    double offset = timeOffset_;
    // With the lines the engine wrote while it was made: a preference file moved aside is
    // reported before any sink of ours exists.
    engine_->GetLog().AddSink(
        [record, offset](const engine::LogLine& line) {
            std::string text = std::string(LevelPrefix(line.level)) + line.text;
            std::lock_guard lock(record->mutex);
            record->logLines.push_back(text);  // as shown, so "error:" finds errors
            record->pending.push_back(TimeStamp(offset + line.time) + text);
        },
        true);
    engine_->AddObserver([record, offset](const engine::Observation& o) {
        std::lock_guard lock(record->mutex);
        if (o.kind == "sound") ++record->sounds;
        // Escaped as log lines are: a detail may be a path or an address taken from a pack.
        std::string text = engine::EscapeControlCharacters(o.kind + " " + o.detail);
        // Must come before the move below, which empties text.
        record->pending.push_back(TimeStamp(offset + o.time) + text);
        record->observations.push_back(std::move(text));
    });
    if (hooks_.startApp)
        hooks_.startApp(*engine_);
    else
        engine_->StartScene();
    FlushPending();
}

void ScriptRunner::CloseApp() {
    if (!engine_) return;
    // Read before the reset, since the clock goes with the engine. The early return above keeps a
    // second close, such as the destructor's after End, from adding anything twice.
    double ran = engine_->GetTime().time;
    engine_.reset();  // destroys the scene, then the class-wide resets run
    timeOffset_ += ran;
    FlushPending();
}

// The whole text is parsed before anything starts, so a syntax error on the last line returns 2
// without an engine being made.
int ScriptRunner::Run(std::string_view scriptText) {
    auto parsed = ParseScript(scriptText);
    if (auto* error = std::get_if<ScriptError>(&parsed)) {
        err_ << options_.scriptName << ":" << error->line << ": error: " << error->message << '\n';
        return 2;
    }
    return Run(std::get<std::vector<ScriptCommand>>(parsed));
}

int ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    if (const int code = Begin()) return code;
    for (const auto& cmd : commands)
        if (const int code = Step(cmd)) return code;
    return End();
}

int ScriptRunner::Begin() {
    try {
        StartApp();
    } catch (const std::exception& e) {
        // engine_ is still null if a profile was refused or the engine's constructor threw; the
        // flush and the reset both accept that.
        FlushPending();
        err_ << options_.scriptName << ": the app could not start: " << e.what() << '\n';
        engine_.reset();
        return 3;
    }
    return 0;
}

int ScriptRunner::Step(const ScriptCommand& cmd) {
    try {
        StopIfSignalled();
        if (!engine::Check(cmd.info != nullptr, "a script command without its table entry"))
            throw Stop{2};
        if (options_.echoCommands) Note("> " + cmd.source);
        cmd.info->run(*this, cmd);
        FlushPending();
    } catch (const Stop& stop) {
        CloseApp();
        return stop.code;
    } catch (const std::exception& e) {
        FlushPending();
        err_ << options_.scriptName << ": the app failed: " << e.what() << '\n';
        CloseApp();
        return 3;
    }
    return 0;
}

int ScriptRunner::End() {
    // Closing first puts the lines written during teardown ahead of the summary.
    CloseApp();
    if (failed_ > 0) {
        err_ << options_.scriptName << ": " << failed_ << " of " << expectations_
             << " expectations failed\n";
        return 1;
    }
    out_ << options_.scriptName << ": " << expectations_ << " expectations held\n";
    return 0;
}

// The Stop must be caught by Step, so call this only from within a command.
void ScriptRunner::ScriptFail(const ScriptCommand& cmd, const std::string& message) {
    FlushPending();
    err_ << options_.scriptName << ":" << cmd.line << ": error: " << message << '\n';
    out_ << TimeStamp(Now()) << "script error at line " << cmd.line << ": " << message << '\n';
    throw Stop{2};
}

// A failure is counted and reported but does not throw, so later commands still run and End
// returns 1.
void ScriptRunner::Expect(const ScriptCommand& cmd, bool ok, const std::string& expected,
                          const std::string& got) {
    ++expectations_;
    if (ok) return;
    ++failed_;
    std::string message = options_.scriptName + ":" + std::to_string(cmd.line) + ": expected " +
                          expected + ", got " + got;
    FlushPending();
    out_ << TimeStamp(Now()) << "FAILED " << message << '\n';
    err_ << message << '\n';
}

engine::SceneObject& ScriptRunner::Resolve(const ScriptCommand& cmd, const std::string& path) {
    engine::SceneObject* o = engine_->GetScene().Find(path);
    if (!o) ScriptFail(cmd, "'" + path + "' names no object in the scene");
    return *o;
}

void ScriptRunner::StopIfSignalled() {
    const int signal = StopSignal();
    if (signal == 0) return;
    // Goes through the engine's log, so the sink stamps it and the flush prints it before the run
    // ends.
    engine_->GetLog().Info("Stopped by " + StopSignalName(signal) + ": closing the app");
    FlushPending();
    err_ << options_.scriptName << ": stopped by " << StopSignalName(signal) << "\n";
    // SIGINT, 2, gives exit code 130.
    throw Stop{StopExitCode(signal)};
}

void ScriptRunner::AdvanceSeconds(double seconds) {
    if (engine_->IsSimulated()) {
        // A simulated second at a time, so that a stop signal is seen during a long wait.
        const double end = engine_->GetTime().time + seconds;
        // The tolerance absorbs rounding in the summed time, which could otherwise cost one more
        // tiny step. A wait of 2.5 s asks for 1, 1 and 0.5 if each call advances by what it is
        // given.
        while (engine_->GetTime().time + 1e-7 < end) {
            StopIfSignalled();
            engine_->RunFor(std::min(1.0, end - engine_->GetTime().time));
        }
        return;
    }
    // Real clock (a window with --realtime): frames until the engine's time has moved on.
    double end = engine_->GetTime().time + seconds;
    while (engine_->GetTime().time < end) {
        StopIfSignalled();
        engine_->Frame();
        // Flushed each frame so the transcript keeps pace with a long wait; the simulated branch
        // leaves this to Step.
        FlushPending();
    }
}

}  // namespace frontend
