// The script language's commands, one table entry each: words, arguments, help and what it does.
// The reader (script.cpp) checks a line against the entry; the runner calls its run.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/widgets.h"
#include "frontend/run/script_runner.h"

namespace frontend {

namespace {

// The ends of HookFor's message, as in "expect active is not available: no page stack in this
// app".
constexpr std::string_view kNoPageStack = "no page stack in this app";
constexpr std::string_view kNoAdNetworks = "no ad networks in this app";

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Climbs from the object to its root and puts each parent's name in front, giving the full path,
// such as "Canvas/Menu/Play". Press compares this with the path the input reports.
std::string PathOf(const engine::SceneObject& o) {
    std::string path = o.Name();
    for (auto* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// Rounds to a whole number, for coordinates in notes only.
std::string Format(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

}  // namespace

// ---- What a command needs -----------------------------------------------------------------------

template <class C>
C& ScriptRunner::ComponentAt(const ScriptCommand& cmd, std::string_view lacking, bool under) {
    // Finds the object first, then the component on it, or with under set also on its children.
    // The dereference at the end counts on ScriptFail not returning; lacking is the rest of its
    // message after the quoted path.
    const engine::SceneObject& o = Resolve(cmd, cmd.args[0]);
    C* found = under ? o.GetComponentInChildren<C>(true) : o.GetComponent<C>();
    if (!found) ScriptFail(cmd, "'" + cmd.args[0] + "' " + std::string(lacking));
    return *found;
}

// Gives back the hook itself, so a caller can check and call it in one expression. A frontend may
// leave a hook empty; the script then fails with the command's words and the reason, where calling
// the empty std::function would throw bad_function_call.
template <class Hook>
const Hook& ScriptRunner::HookFor(const ScriptCommand& cmd, const Hook& hook,
                                  std::string_view lacking) {
    if (!hook)
        ScriptFail(cmd,
                   std::string(cmd.info->words) + " is not available: " + std::string(lacking));
    return hook;
}

// ---- The table ----------------------------------------------------------------------------------

std::span<const CommandInfo> Commands() { return ScriptRunner::CommandTable(); }

// As a member function it gives the lambdas in the table a member's access to the runner. They are
// stored as plain function pointers, so they can capture nothing: all they use comes in through r
// and c. The arguments have been checked against the entry by then, which is why they index args
// and numbers without looking at the sizes.
const std::vector<CommandInfo>& ScriptRunner::CommandTable() {
    using A = ArgKind;
    using R = ScriptRunner;
    using Cmd = const ScriptCommand&;
    // Built at the first call and const from then on, so the entries keep their addresses and the
    // info pointers in parsed commands stay valid.
    static const std::vector<CommandInfo> table = {
        {"wait",
         {A::Seconds},
         {},
         "advance simulated time by S seconds, frame by frame",
         [](R& r, Cmd c) { r.AdvanceSeconds(c.numbers[0]); }},
        {"frames",
         {A::Count},
         {},
         "advance N frames",
         [](R& r, Cmd c) { r.AdvanceFrames(static_cast<long long>(c.numbers[0])); }},
        {"click",
         {A::Path},
         {},
         "press at the centre of the widget at PATH (one frame)",
         [](R& r, Cmd c) { r.Press(c); }},
        {"toggle",
         {A::Path, A::Word},
         {"on", "off"},
         "press the toggle at PATH if its state differs (one frame)",
         [](R& r, Cmd c) {
             // True when the state is already the wanted one, on or off alike: for "off", IsOn()
             // is false and so is the comparison with "on". Then only a note is written and no
             // frame runs; otherwise a press goes the same way as click.
             if (r.ComponentAt<engine::Toggle>(c, "is not a toggle").IsOn() == (c.args[1] == "on"))
                 r.Note("toggle already " + c.args[1]);
             else
                 r.Press(c);
         }},
        {"back",
         {},
         {},
         "the back key goes down in the next frame (one frame)",
         [](R& r, Cmd) { r.BackKey(); }},
        {"scroll",
         {A::Path, A::Unit, A::Unit},
         {},
         "set the scroll view's normalised position (0..1 each)",
         [](R& r, Cmd c) {
             // Sets the position directly, with no press and no frame requested here. The numbers
             // become floats, one reason why expect scroll allows a small difference.
             r.ComponentAt<engine::ScrollView>(c, "is not a scroll view")
                 .SetNormalizedPosition(
                     {static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])});
         }},
        {"expect scroll",
         {A::Path, A::Unit, A::Unit},
         {},
         "the scroll view's normalised position is X, Y (to 0.001)",
         [](R& r, Cmd c) { r.ExpectScroll(c); }},
        {"expect visible",
         {A::Path},
         {},
         "the object is active in the hierarchy",
         [](R& r, Cmd c) { r.ExpectShown(c, true); }},
        {"expect hidden",
         {A::Path},
         {},
         "the object is not active in the hierarchy",
         [](R& r, Cmd c) { r.ExpectShown(c, false); }},
        {"expect text",
         {A::Path, A::Text},
         {},
         "the label at PATH, or the first label under it, shows TEXT exactly",
         [](R& r, Cmd c) {
             // The comparison is exact, so case and spaces count; the quotes in the message make a
             // space at either end visible.
             const auto& label = r.ComponentAt<engine::TextLabel>(c, "has no text label", true);
             r.Expect(c, label.text == c.args[1], "text " + Quote(c.args[1]), Quote(label.text));
         }},
        {"expect log",
         {A::Text},
         {},
         "a log line containing TEXT was written since the start or the last mark",
         [](R& r, Cmd c) { r.ExpectLine(c, &Record::logLines, r.logMark_, true, "log line"); }},
        {"expect nolog",
         {A::Text},
         {},
         "no such log line",
         [](R& r, Cmd c) { r.ExpectLine(c, &Record::logLines, r.logMark_, false, "log line"); }},
        {"mark",
         {},
         {},
         "start a new window for expect log/nolog/sound",
         [](R& r, Cmd) { r.Mark(); }},
        {"expect pref",
         {A::Key, A::Text},
         {},
         "the preference store holds VALUE under KEY (an int in decimal)",
         [](R& r, Cmd c) {
             auto& prefs = r.engine_->Prefs();
             const bool has = prefs.HasKey(c.args[0]);
             // A missing key is kept apart from an empty value: expecting "" for a key that does
             // not exist fails with "no such key".
             const std::string value = has ? prefs.Describe(c.args[0]) : "";
             r.Expect(c, has && value == c.args[1], c.args[0] + " = " + Quote(c.args[1]),
                      has ? Quote(value) : "no such key");
         }},
        {"expect nopref",
         {A::Key},
         {},
         "the preference store lacks KEY",
         [](R& r, Cmd c) {
             auto& prefs = r.engine_->Prefs();
             const bool has = prefs.HasKey(c.args[0]);
             // On failure the value found is shown too, so the transcript tells what was stored
             // and not just that something was.
             r.Expect(c, !has, "no key " + c.args[0],
                      has ? c.args[0] + " = " + Quote(prefs.Describe(c.args[0])) : "");
         }},
        {"expect file",
         {A::FilePath},
         {},
         "the file exists in the persistent data folder",
         [](R& r, Cmd c) { r.ExpectFile(c, true); }},
        {"expect nofile",
         {A::FilePath},
         {},
         "the file does not exist in the persistent data folder",
         [](R& r, Cmd c) { r.ExpectFile(c, false); }},
        {"restart",
         {},
         {},
         "close the app and start it again on the same data folder, class-wide state afresh",
         [](R& r, Cmd c) { r.Restart(c); }},
        {"expect active",
         {A::Name},
         {},
         "the page stack's active page is on object NAME",
         [](R& r, Cmd c) {
             // The result is optional: with no active page the expectation fails with "no active
             // page" and nothing is dereferenced.
             const auto active = r.HookFor(c, r.hooks_.activePage, kNoPageStack)(*r.engine_);
             r.Expect(c, active && *active == c.args[0], "active page " + c.args[0],
                      active ? *active : "no active page");
         }},
        {"expect sound",
         {A::Count},
         {},
         "N click sounds played since the last mark",
         [](R& r, Cmd c) {
             // The lambda keeps the lock to the reading alone; it is released before Expect runs.
             // The count is a difference of totals: 7 sounds so far with the mark at 5 gives 2.
             const int sounds = [&r] {
                 std::lock_guard lock(r.record_->mutex);
                 return r.record_->sounds - r.soundMark_;
             }();
             // The cast loses nothing, since the parser lets through only whole numbers up to
             // 10000000.
             const int want = static_cast<int>(c.numbers[0]);
             r.Expect(c, sounds == want, std::to_string(want) + " click sounds",
                      std::to_string(sounds));
         }},
        {"wait until active",
         {A::Name},
         {},
         "frames until the active page is on object NAME (work on other threads, such as an import, "
         "runs in real time); fails after 30 seconds of real time",
         [](R& r, Cmd c) { r.WaitUntilActive(c); }},
        {"drop",
         {A::Text},
         {},
         "drop the file at the path TEXT on the window (one frame)",
         [](R& r, Cmd c) {
             // Queued before the frame, so that the input is there when the frame runs.
             r.engine_->GetInput().QueueDroppedFile(c.args[0]);
             r.engine_->Frame();
         }},
        {"wait until visible",
         {A::Path},
         {},
         "frames until the object is active in the hierarchy (in real time, as wait until active); "
         "fails after 30 seconds of real time",
         [](R& r, Cmd c) { r.WaitUntilShown(c, true); }},
        {"wait until hidden",
         {A::Path},
         {},
         "frames until the object is not active in the hierarchy; fails after 30 seconds of real time",
         [](R& r, Cmd c) { r.WaitUntilShown(c, false); }},
        {"expect observed",
         {A::Text},
         {},
         "an observation (the transcript's ad, open-url, sound ... lines) containing TEXT since the start or the last mark",
         [](R& r, Cmd c) {
             // Observations have their own mark, as they are a separate list from the log lines
             // and an index into one means nothing in the other.
             r.ExpectLine(c, &Record::observations, r.observationMark_, true, "observation");
         }},
        {"ads",
         {A::Word, A::Name},
         {"primary", "secondary"},
         "set a network's simulation profile (fill, nofill, slow, flaky)",
         [](R& r, Cmd c) { r.SetAds(c); }},
        {"ad",
         {A::Word},
         {"close", "watch", "skip"},
         "end the showing ad: close it, watch it to its reward, or skip it",
         [](R& r, Cmd c) {
             // No ad to end is the app's doing, not the script's: a failed expectation.
             const std::string error = r.HookFor(c, r.hooks_.adAction, kNoAdNetworks)(c.args[0]);
             r.Expect(c, error.empty(), "a showing ad to " + c.args[0], error);
         }},
        {"expect ad",
         {A::Word},
         {"interstitial", "rewarded", "none"},
         "the ad showing now, on either network",
         [](R& r, Cmd c) {
             // Compared with the script's word as it is, so the hook has to answer with exactly
             // "interstitial", "rewarded" or "none" for a match.
             const std::string showing = r.HookFor(c, r.hooks_.showingAd, kNoAdNetworks)();
             r.Expect(c, showing == c.args[0], "ad " + c.args[0], showing);
         }},
        {"expect banner",
         {A::Word},
         {"shown", "hidden"},
         "whether a banner of either network is on screen",
         [](R& r, Cmd c) {
             const bool shown = r.HookFor(c, r.hooks_.bannerShown, kNoAdNetworks)();
             // Both sides are booleans, so "hidden" holds when no banner is shown: false equals
             // false.
             r.Expect(c, shown == (c.args[0] == "shown"), "banner " + c.args[0],
                      shown ? "shown" : "hidden");
         }},
        {"screenshot",
         {A::FilePath},
         {},
         "write a PNG of the window (a note only, headless)",
         [](R& r, Cmd c) { r.Screenshot(c); }},
    };
    return table;
}

// ---- What the commands do -----------------------------------------------------------------------

void ScriptRunner::AdvanceFrames(long long frames) {
    for (long long i = 0; i < frames; ++i) {
        engine_->Frame();
        // Every 64th frame, at i = 63, 127 and so on, pending output is flushed and a signal can
        // stop the run; a long "frames" would otherwise stay silent and deaf until its end.
        // "frames 100" does this once.
        if ((i & 63) == 63) {
            FlushPending();
            StopIfSignalled();
        }
    }
}

// Empty means that no ad covers the page, and also that the frontend set no such hook, so callers
// need only one test.
std::string ScriptRunner::CoveringAd() const {
    return hooks_.coveringAd ? hooks_.coveringAd() : std::string();
}

// The same road as a finger in the window: a full-screen ad takes the press, and the page beneath
// never sees it (it would change under the ad, and the navigation the ad holds would run again).
void ScriptRunner::Press(const ScriptCommand& cmd) {
    const auto& rect = ComponentAt<engine::LayoutRect>(cmd, "has no layout rectangle to press");
    engine::Rect r = rect.WorldRect();
    // With x = 100 and width = 40 the press lands at x = 120.
    engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    std::string wanted = PathOf(rect.Object());
    std::string where = "(" + Format(centre.x) + ", " + Format(centre.y) + ")";
    if (std::string ad = CoveringAd(); !ad.empty()) {
        // The press is not queued, but the frame still runs, so a click takes one frame whether or
        // not an ad is in the way.
        engine_->Frame();
        NoteInput("press at " + where + " reached the " + ad + " (not " + wanted + ")");
        return;
    }
    // The order counts: the press is queued, the frame handles it, and only then do the LastPress
    // calls below speak of this press.
    engine_->GetInput().QueuePress(centre);
    engine_->Frame();
    std::string hit = engine_->GetInput().LastPressTargetPath();
    const std::string taken =
        engine_->GetInput().LastPressTaken() ? "" : " (it takes no presses now)";
    // A hit on a child counts as a hit on the widget: with "Menu/Play" wanted, "Menu/Play/Label"
    // is fine. The added "/" keeps "Menu/PlayAll" from passing as one. A press that lands
    // elsewhere is noted and does not fail the command here.
    if (hit.empty())
        NoteInput("press at " + where + " reached nothing");
    else if (hit == wanted || hit.starts_with(wanted + "/"))
        NoteInput("press at " + where + " reached " + hit + taken);
    else
        NoteInput("press at " + where + " reached " + hit + " (not " + wanted + ")" + taken);
}

void ScriptRunner::BackKey() {
    // The ad gets the key only if a frontend also set backOnAd; without that hook the key goes to
    // the app even under an ad.
    if (std::string ad = CoveringAd(); !ad.empty() && hooks_.backOnAd) {
        // The hook is given the engine's time from before the frame, and its answer goes into the
        // note as the outcome.
        std::string outcome = hooks_.backOnAd(engine_->GetTime().time);
        engine_->Frame();
        NoteInput("back key reached the " + ad + " (" + outcome + ")");
        return;
    }
    if (hooks_.backKeyReceiver) hooks_.backKeyReceiver();  // an earlier note is not this press's
    engine_->GetInput().QueueBackKey();
    engine_->Frame();
    std::string receiver = hooks_.backKeyReceiver ? hooks_.backKeyReceiver() : std::string();
    // An empty receiver reads as nothing having taken the key; a frontend without the
    // backKeyReceiver hook gets the same note.
    NoteInput("back key reached " +
              (receiver.empty() ? std::string("the app (nothing took it)") : receiver));
}

// The member pointer picks which list of Record is searched, so log lines and observations share
// this code. With wanted false the test is turned round, and a failure quotes the line that should
// not be there.
void ScriptRunner::ExpectLine(const ScriptCommand& cmd,
                              const std::vector<std::string> Record::*lines, std::size_t mark,
                              bool wanted, const char* what) {
    const std::string& text = cmd.args[0];
    std::size_t count = 0;
    std::optional<std::string> found;
    {
        // Held while the list is searched, since it may grow from elsewhere. The match is copied
        // into found, so the messages below can use it after the lock is gone.
        std::lock_guard lock(record_->mutex);
        const auto& all = (*record_).*lines;
        // With 10 lines and the mark at 7 this is 3. The min keeps the unsigned subtraction from
        // wrapping round should the mark lie beyond the end.
        count = all.size() - std::min(mark, all.size());
        for (std::size_t i = mark; i < all.size() && !found; ++i)
            if (all[i].find(text) != std::string::npos) found = all[i];
    }
    // Used to build the message: the first letter chooses "an observation" or "a log line", and an
    // added "s" makes the plural. A new kind has to suit both.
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
// frame, then a millisecond's pause, until reached() holds.
bool ScriptRunner::WaitUntil(const std::function<bool()>& reached) {
    constexpr std::chrono::seconds kLimit{30};
    // Taken from the steady clock, which a change of the system time does not move. It is checked
    // between frames, so a slow frame can run past it.
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    // Asked once before any frame, so a condition that already holds costs neither a frame nor a
    // pause.
    bool held = reached();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        StopIfSignalled();
        engine_->Frame();
        FlushPending();
        held = reached();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return held;
}

void ScriptRunner::WaitUntilActive(const ScriptCommand& cmd) {
    // Checked before the wait starts, so an app without a page stack fails at once and not after
    // 30 seconds.
    const auto& activePage = HookFor(cmd, hooks_.activePage, kNoPageStack);
    const std::string& name = cmd.args[0];
    // Lives outside the lambda, which fills it at each check, so a timeout can name the page that
    // was active last.
    std::optional<std::string> active;
    const bool held = WaitUntil([&] {
        active = activePage(*engine_);
        return active && *active == name;
    });
    Expect(cmd, held, "active page " + name + " within 30 s of real time",
           active ? *active : "no active page");
}

// The same for an object that work on another thread shows or hides (the My add-ons list).
void ScriptRunner::WaitUntilShown(const ScriptCommand& cmd, bool visible) {
    const std::string& path = cmd.args[0];
    bool now = false;
    const bool held = WaitUntil([&] {
        // Looked up again at each check, so no reference is kept across frames, in which the
        // object may be destroyed or built anew.
        now = Resolve(cmd, path).ActiveInHierarchy();
        return now == visible;
    });
    Expect(cmd, held, path + (visible ? " visible" : " hidden") + " within 30 s of real time",
           now ? "visible" : "hidden");
}

// A single look at the present state with no frame run; WaitUntilShown is the one that gives the
// app time.
void ScriptRunner::ExpectShown(const ScriptCommand& cmd, bool visible) {
    const bool now = Resolve(cmd, cmd.args[0]).ActiveInHierarchy();
    Expect(cmd, now == visible, cmd.args[0] + (visible ? " visible" : " hidden"),
           now ? "visible" : "hidden");
}

void ScriptRunner::ExpectScroll(const ScriptCommand& cmd) {
    const auto& view = ComponentAt<engine::ScrollView>(cmd, "is not a scroll view");
    const engine::Vec2 at = view.NormalizedPosition();
    // Floats are compared with the script's doubles: 0.3 as a float is about 0.300000012, so an
    // exact test would fail. Each axis must be within 0.001 by itself.
    const bool ok =
        std::abs(at.x - cmd.numbers[0]) <= 0.001 && std::abs(at.y - cmd.numbers[1]) <= 0.001;
    // Three decimals, to match the tolerance.
    auto two = [](double x, double y) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f, %.3f", x, y);
        return std::string(buf);
    };
    Expect(cmd, ok, "scroll position " + two(cmd.numbers[0], cmd.numbers[1]), two(at.x, at.y));
}

void ScriptRunner::ExpectFile(const ScriptCommand& cmd, bool want) {
    // With an error code exists() does not throw; if the check itself fails it returns false, and
    // the file counts as absent. A folder of that name counts as existing.
    std::error_code ec;
    const bool exists =
        std::filesystem::exists(engine_->GetPaths().persistentDataFolder / cmd.args[0], ec);
    Expect(cmd, exists == want, (want ? "file " : "no file ") + cmd.args[0],
           exists ? "it exists" : "no such file");
}

// Takes all three positions under one lock, so they belong to the same moment. Nothing is deleted:
// with 12 log lines the mark becomes 12, the index of the next one, and later searches start
// there.
void ScriptRunner::Mark() {
    std::lock_guard lock(record_->mutex);
    logMark_ = record_->logLines.size();
    observationMark_ = record_->observations.size();
    soundMark_ = record_->sounds;
}

void ScriptRunner::Restart(const ScriptCommand& cmd) {
    // The old app is closed before the new one starts, because both use the same data folder.
    CloseApp();
    try {
        StartApp();
    } catch (const std::exception& e) {
        err_ << options_.scriptName << ":" << cmd.line
             << ": the app could not start again: " << e.what() << '\n';
        // Drops whatever engine the failed start left, then ends the script: Stop carries 3, one
        // of the runner's exit codes.
        engine_.reset();
        throw Stop{3};
    }
}

void ScriptRunner::SetAds(const ScriptCommand& cmd) {
    const std::string& network = cmd.args[0];
    const std::string& profile = cmd.args[1];
    // The parser takes any name as a profile, so the hook is the judge of it. An error fails the
    // script before the stored options change.
    const std::string error = HookFor(cmd, hooks_.setAdsProfile, kNoAdNetworks)(network, profile);
    if (!error.empty()) ScriptFail(cmd, error);
    // A restart keeps the profile, as the command line's --ads does.
    std::erase_if(options_.adsProfiles, [&](auto& p) { return p.first == network; });
    // With the old entry erased above, each network set here has one pair: after "ads primary
    // nofill", ("primary", "fill") has given way to ("primary", "nofill").
    options_.adsProfiles.emplace_back(network, profile);
}

void ScriptRunner::Screenshot(const ScriptCommand& cmd) {
    const std::string& file = cmd.args[0];
    // A missing hook is no failure here, unlike with HookFor, so the same script can run headless
    // and in a window.
    if (!hooks_.screenshot) {
        Note("screenshot " + file + ": not taken (headless: nothing is drawn)");
        return;
    }
    // The name is relative to the screenshot folder. The note comes only after the hook has
    // reported no error, so the transcript lists no picture that failed.
    const std::string error = hooks_.screenshot(*engine_, options_.screenshotFolder / file);
    if (!error.empty()) ScriptFail(cmd, "screenshot " + file + ": " + error);
    Note("screenshot " + file);
}

}  // namespace frontend
