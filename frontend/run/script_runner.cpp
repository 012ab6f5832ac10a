#include "frontend/run/script_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "engine/widgets.h"
#include "frontend/run/stop_signal.h"

namespace frontend {

namespace {

const char* LevelPrefix(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Info: return "";
        case engine::LogLevel::Warning: return "warning: ";
        case engine::LogLevel::Error: return "error: ";
    }
    return "";
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string PathOf(const engine::SceneObject& o) {
    std::string path = o.Name();
    for (auto* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

std::string Format(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

}  // namespace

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

double ScriptRunner::Now() const { return timeOffset_ + (engine_ ? engine_->GetTime().time : 0.0); }

// The lines of work still running on other threads belong before whatever is printed next.
void ScriptRunner::FlushPending() {
    if (engine_) engine_->AwaitBackgroundWork();
    std::vector<std::string> lines;
    {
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
    double ran = engine_->GetTime().time;
    engine_.reset();  // destroys the scene, then the class-wide resets run
    timeOffset_ += ran;
    FlushPending();
}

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
        if (options_.echoCommands) Note("> " + cmd.source);
        Execute(cmd);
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
    CloseApp();
    if (failed_ > 0) {
        err_ << options_.scriptName << ": " << failed_ << " of " << expectations_
             << " expectations failed\n";
        return 1;
    }
    out_ << options_.scriptName << ": " << expectations_ << " expectations held\n";
    return 0;
}

void ScriptRunner::ScriptFail(const ScriptCommand& cmd, const std::string& message) {
    FlushPending();
    err_ << options_.scriptName << ":" << cmd.line << ": error: " << message << '\n';
    out_ << TimeStamp(Now()) << "script error at line " << cmd.line << ": " << message << '\n';
    throw Stop{2};
}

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
    engine_->GetLog().Info("Stopped by " + StopSignalName(signal) + ": closing the app");
    FlushPending();
    err_ << options_.scriptName << ": stopped by " << StopSignalName(signal) << "\n";
    throw Stop{StopExitCode(signal)};
}

void ScriptRunner::AdvanceSeconds(double seconds) {
    if (engine_->IsSimulated()) {
        // A simulated second at a time, so that a stop signal is seen during a long wait.
        const double end = engine_->GetTime().time + seconds;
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
        FlushPending();
    }
}

std::string ScriptRunner::CoveringAd() const {
    return hooks_.coveringAd ? hooks_.coveringAd() : std::string();
}

// The same road as a finger in the window: a full-screen ad takes the press, and the page beneath
// never sees it (it would change under the ad, and the navigation the ad holds would run again).
void ScriptRunner::Press(const ScriptCommand& cmd, engine::SceneObject& target) {
    auto* rect = target.GetComponent<engine::LayoutRect>();
    if (!rect) ScriptFail(cmd, "'" + cmd.args[0] + "' has no layout rectangle to press");
    engine::Rect r = rect->WorldRect();
    engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    std::string wanted = PathOf(target);
    std::string where = "(" + Format(centre.x) + ", " + Format(centre.y) + ")";
    if (std::string ad = CoveringAd(); !ad.empty()) {
        engine_->Frame();
        NoteInput("press at " + where + " reached the " + ad + " (not " + wanted + ")");
        return;
    }
    engine_->GetInput().QueuePress(centre);
    engine_->Frame();
    std::string hit = engine_->GetInput().LastPressTargetPath();
    const std::string taken =
        engine_->GetInput().LastPressTaken() ? "" : " (it takes no presses now)";
    if (hit.empty())
        NoteInput("press at " + where + " reached nothing");
    else if (hit == wanted || hit.starts_with(wanted + "/"))
        NoteInput("press at " + where + " reached " + hit + taken);
    else
        NoteInput("press at " + where + " reached " + hit + " (not " + wanted + ")" + taken);
}

void ScriptRunner::BackKey() {
    if (std::string ad = CoveringAd(); !ad.empty() && hooks_.backOnAd) {
        std::string outcome = hooks_.backOnAd(engine_->GetTime().time);
        engine_->Frame();
        NoteInput("back key reached the " + ad + " (" + outcome + ")");
        return;
    }
    if (hooks_.backKeyReceiver) hooks_.backKeyReceiver();  // an earlier note is not this press's
    engine_->GetInput().QueueBackKey();
    engine_->Frame();
    std::string receiver = hooks_.backKeyReceiver ? hooks_.backKeyReceiver() : std::string();
    NoteInput("back key reached " +
              (receiver.empty() ? std::string("the app (nothing took it)") : receiver));
}

void ScriptRunner::ExpectLine(const ScriptCommand& cmd,
                              const std::vector<std::string> Record::*lines, std::size_t mark,
                              bool wanted, const char* what) {
    const std::string& text = cmd.args[0];
    std::size_t count = 0;
    std::optional<std::string> found;
    {
        std::lock_guard lock(record_->mutex);
        const auto& all = (*record_).*lines;
        count = all.size() - std::min(mark, all.size());
        for (std::size_t i = mark; i < all.size() && !found; ++i)
            if (all[i].find(text) != std::string::npos) found = all[i];
    }
    std::string kind(what);
    if (wanted)
        Expect(cmd, found.has_value(),
               (kind[0] == 'o' ? "an " : "a ") + kind + " containing " + Quote(text),
               "none in " + std::to_string(count) + " " + kind + "s since the mark");
    else
        Expect(cmd, !found, "no " + kind + " containing " + Quote(text),
               found ? Quote(*found) : "");
}

// Simulated frames wait for the work on other threads that the app waits for; what they do not
// wait for (a download, another process) runs in real time, so this waits in real time too: one
// frame, then a millisecond's pause, until the page is active.
void ScriptRunner::WaitUntilActive(const ScriptCommand& cmd) {
    if (!hooks_.activePage)
        ScriptFail(cmd, "wait until active is not available: no page stack in this app");
    const std::string& name = cmd.args[0];
    constexpr std::chrono::seconds kLimit{30};
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    std::optional<std::string> active = hooks_.activePage(*engine_);
    while (!(active && *active == name) && std::chrono::steady_clock::now() < deadline) {
        StopIfSignalled();
        engine_->Frame();
        FlushPending();
        active = hooks_.activePage(*engine_);
        if (!(active && *active == name)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Expect(cmd, active && *active == name, "active page " + name + " within 30 s of real time",
           active ? *active : "no active page");
}

// The same for an object that work on another thread shows or hides (the My add-ons list).
void ScriptRunner::WaitUntilShown(const ScriptCommand& cmd, bool visible) {
    const std::string& path = cmd.args[0];
    constexpr std::chrono::seconds kLimit{30};
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    bool now = Resolve(cmd, path).ActiveInHierarchy();
    while (now != visible && std::chrono::steady_clock::now() < deadline) {
        StopIfSignalled();
        engine_->Frame();
        FlushPending();
        now = Resolve(cmd, path).ActiveInHierarchy();
        if (now != visible) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Expect(cmd, now == visible,
           path + (visible ? " visible" : " hidden") + " within 30 s of real time",
           now ? "visible" : "hidden");
}

void ScriptRunner::Execute(const ScriptCommand& cmd) {
    using K = CommandKind;
    const auto& a = cmd.args;
    switch (cmd.kind) {
        case K::Wait: AdvanceSeconds(cmd.numbers[0]); break;
        case K::Frames:
            for (long long i = 0, n = static_cast<long long>(cmd.numbers[0]); i < n; ++i) {
                engine_->Frame();
                if ((i & 63) == 63) {
                    FlushPending();
                    StopIfSignalled();
                }
            }
            break;
        case K::Click: Press(cmd, Resolve(cmd, a[0])); break;
        case K::Toggle: {
            auto& o = Resolve(cmd, a[0]);
            auto* toggle = o.GetComponent<engine::Toggle>();
            if (!toggle) ScriptFail(cmd, "'" + a[0] + "' is not a toggle");
            bool want = a[1] == "on";
            if (toggle->IsOn() == want)
                Note("toggle already " + a[1]);
            else
                Press(cmd, o);
            break;
        }
        case K::Back: BackKey(); break;
        case K::Scroll: {
            auto& o = Resolve(cmd, a[0]);
            auto* view = o.GetComponent<engine::ScrollView>();
            if (!view) ScriptFail(cmd, "'" + a[0] + "' is not a scroll view");
            view->SetNormalizedPosition(
                {static_cast<float>(cmd.numbers[0]), static_cast<float>(cmd.numbers[1])});
            break;
        }
        case K::ExpectScroll: {
            auto& o = Resolve(cmd, a[0]);
            auto* view = o.GetComponent<engine::ScrollView>();
            if (!view) ScriptFail(cmd, "'" + a[0] + "' is not a scroll view");
            const engine::Vec2 at = view->NormalizedPosition();
            const bool ok = std::abs(at.x - cmd.numbers[0]) <= 0.001 &&
                            std::abs(at.y - cmd.numbers[1]) <= 0.001;
            auto two = [](double x, double y) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.3f, %.3f", x, y);
                return std::string(buf);
            };
            Expect(cmd, ok, "scroll position " + two(cmd.numbers[0], cmd.numbers[1]),
                   two(at.x, at.y));
            break;
        }
        case K::ExpectVisible:
        case K::ExpectHidden: {
            bool visible = Resolve(cmd, a[0]).ActiveInHierarchy();
            bool wantVisible = cmd.kind == K::ExpectVisible;
            Expect(cmd, visible == wantVisible, a[0] + (wantVisible ? " visible" : " hidden"),
                   visible ? "visible" : "hidden");
            break;
        }
        case K::ExpectText: {
            auto& o = Resolve(cmd, a[0]);
            auto* label = o.GetComponentInChildren<engine::TextLabel>(true);
            if (!label) ScriptFail(cmd, "'" + a[0] + "' has no text label");
            Expect(cmd, label->text == a[1], "text " + Quote(a[1]), Quote(label->text));
            break;
        }
        case K::ExpectLog:
        case K::ExpectNoLog:
            ExpectLine(cmd, &Record::logLines, logMark_, cmd.kind == K::ExpectLog, "log line");
            break;
        case K::ExpectObserved:
            ExpectLine(cmd, &Record::observations, observationMark_, true, "observation");
            break;
        case K::WaitUntilActive: WaitUntilActive(cmd); break;
        case K::WaitUntilVisible: WaitUntilShown(cmd, true); break;
        case K::Drop:
            engine_->GetInput().QueueDroppedFile(a[0]);
            engine_->Frame();
            break;
        case K::WaitUntilHidden: WaitUntilShown(cmd, false); break;
        case K::Mark: {
            std::lock_guard lock(record_->mutex);
            logMark_ = record_->logLines.size();
            observationMark_ = record_->observations.size();
            soundMark_ = record_->sounds;
            break;
        }
        case K::ExpectPref: {
            auto& prefs = engine_->Prefs();
            bool has = prefs.HasKey(a[0]);
            std::string value = has ? prefs.Describe(a[0]) : "";
            Expect(cmd, has && value == a[1], a[0] + " = " + Quote(a[1]),
                   has ? Quote(value) : "no such key");
            break;
        }
        case K::ExpectNoPref: {
            auto& prefs = engine_->Prefs();
            bool has = prefs.HasKey(a[0]);
            Expect(cmd, !has, "no key " + a[0],
                   has ? a[0] + " = " + Quote(prefs.Describe(a[0])) : "");
            break;
        }
        case K::ExpectFile:
        case K::ExpectNoFile: {
            std::error_code ec;
            bool exists =
                std::filesystem::exists(engine_->GetPaths().persistentDataFolder / a[0], ec);
            bool want = cmd.kind == K::ExpectFile;
            Expect(cmd, exists == want, (want ? "file " : "no file ") + a[0],
                   exists ? "it exists" : "no such file");
            break;
        }
        case K::Restart:
            CloseApp();
            try {
                StartApp();
            } catch (const std::exception& e) {
                err_ << options_.scriptName << ":" << cmd.line
                     << ": the app could not start again: " << e.what() << '\n';
                engine_.reset();
                throw Stop{3};
            }
            break;
        case K::ExpectActive: {
            if (!hooks_.activePage)
                ScriptFail(cmd, "expect active is not available: no page stack in this app");
            auto active = hooks_.activePage(*engine_);
            Expect(cmd, active && *active == a[0], "active page " + a[0],
                   active ? *active : "no active page");
            break;
        }
        case K::ExpectSound: {
            int sounds;
            {
                std::lock_guard lock(record_->mutex);
                sounds = record_->sounds - soundMark_;
            }
            int want = static_cast<int>(cmd.numbers[0]);
            Expect(cmd, sounds == want, std::to_string(want) + " click sounds",
                   std::to_string(sounds));
            break;
        }
        case K::Ads: {
            if (!hooks_.setAdsProfile)
                ScriptFail(cmd, "ads is not available: no ad networks in this app");
            std::string error = hooks_.setAdsProfile(a[0], a[1]);
            if (!error.empty()) ScriptFail(cmd, error);
            // A restart keeps the profile, as the command line's --ads does.
            std::erase_if(options_.adsProfiles, [&](auto& p) { return p.first == a[0]; });
            options_.adsProfiles.emplace_back(a[0], a[1]);
            break;
        }
        case K::Ad: {
            if (!hooks_.adAction)
                ScriptFail(cmd, "ad is not available: no ad networks in this app");
            // No ad to end is the app's doing, not the script's: a failed expectation.
            std::string error = hooks_.adAction(a[0]);
            Expect(cmd, error.empty(), "a showing ad to " + a[0], error);
            break;
        }
        case K::ExpectAd: {
            if (!hooks_.showingAd)
                ScriptFail(cmd, "expect ad is not available: no ad networks in this app");
            std::string showing = hooks_.showingAd();
            Expect(cmd, showing == a[0], "ad " + a[0], showing);
            break;
        }
        case K::ExpectBanner: {
            if (!hooks_.bannerShown)
                ScriptFail(cmd, "expect banner is not available: no ad networks in this app");
            bool shown = hooks_.bannerShown();
            Expect(cmd, shown == (a[0] == "shown"), "banner " + a[0], shown ? "shown" : "hidden");
            break;
        }
        case K::Screenshot: {
            if (!hooks_.screenshot) {
                Note("screenshot " + a[0] + ": not taken (headless: nothing is drawn)");
                break;
            }
            std::string error = hooks_.screenshot(*engine_, options_.screenshotFolder / a[0]);
            if (!error.empty()) ScriptFail(cmd, "screenshot " + a[0] + ": " + error);
            Note("screenshot " + a[0]);
            break;
        }
    }
}

}  // namespace frontend
