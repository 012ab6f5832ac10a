// Walks the app headless with random input from a seed (presses on what is on screen, back keys,
// waits from a frame to several seconds, ad profiles changed mid-walk) and checks after every step
// what must hold on any road. A failing seed prints the script that reproduces it with
// `maroway --headless --script FILE`.
//
// Usage: monkey [--seeds FIRST-LAST|A,B,...] [--steps N] [--pack DIR] [--keep]
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/ads/ads_manager.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "desktop/native_classes.h"
#include "engine/widgets.h"
#include "frontend/run/app_run.h"
#include "frontend/run/script.h"
#include "platform/adsdk/simulation.h"

namespace fs = std::filesystem;

namespace {

// What one invocation asks for. Parse fills it, main puts in the default seeds, and then each Walk
// holds a reference to the same object, so it has to outlive the walks and stay unchanged while
// they run.
struct Settings {
    std::vector<long> seeds;  // --seeds: a range FIRST-LAST or a list A,B,C; 0-299 when not given
    int steps = 60;
    fs::path pack = MAROWAY_DEMO_PACK_BUILT;
    bool keep = false;  // keep every walk's folder, not only a failed one's
};

// The ad profiles a walk picks from, both at the start and when it changes one mid-walk. Each
// entry goes into an "ads primary" or "ads secondary" script line as it stands.
const char* const kProfiles[] = {"fill", "nofill", "flaky", "slow"};

// Climbs the parents and puts each name in front, so a button under a panel under a page comes out
// as "page/panel/button". That is the form scene.Find and the click line take.
std::string PathOf(const engine::SceneObject& o) {
    std::string path = o.Name();
    for (auto* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// An object the scene does not have counts as not visible, so the popup checks simply pass where
// the popup does not exist.
bool Visible(engine::Scene& scene, const char* path) {
    const engine::SceneObject* o = scene.Find(path);
    return o && o->ActiveInHierarchy();
}

// Gives an empty string while no page is registered, so callers can compare names without testing
// for null first.
std::string ActiveName() {
    const auto* page = Maroway::UI::UIPageController::ActiveNow();
    return page ? page->Object().Name() : std::string();
}

class Walk {
public:
    // Only prepares the run: the app starts later, in Run. The seed feeds the generator, but the
    // standard distributions may draw differently in another standard library, so the recorded
    // script is the surer way to repeat a walk.
    Walk(const Settings& settings, const scene::Pack& pack, long seed, const fs::path& folder)
        : settings_(settings), seed_(seed), rng_(static_cast<std::uint64_t>(seed)) {
        run_.pack = pack;
        run_.engine.paths.assetsFolder = pack.folder;
        run_.engine.paths.applicationIdentifier = pack.applicationIdentifier;
        run_.engine.paths.persistentDataFolder = folder / "data";
        engine::DeviceProfile("phone", run_.engine.screen);
        fs::create_directories(folder / "data" / "com.mojang");
        desktop::DesktopSettings desk;
        desk.headless = true;
        desk.gamesDir = folder / "data" / "com.mojang";
        // The settings are captured by value because the local is gone by the time the hook is
        // called.
        run_.beforeStart = [desk] { desktop::RegisterNativeClasses(desk); };
    }

    // The failure, empty when every step held.
    std::string Run() {
        frontend::ScriptRunOptions options;
        options.engine = run_.engine;
        options.engine.simulated = true;
        options.scriptName = "monkey-" + std::to_string(seed_);
        hooks_ = frontend::AppScriptHooks(run_);
        frontend::ScriptRunner runner(std::move(options), hooks_, transcript_, errors_);
        // The runner lives on this function's stack. Engine, Now and Do go through this pointer,
        // so they may be called only while Run is active.
        runner_ = &runner;
        if (runner.Begin() != 0) return "the app did not start: " + errors_.str();
        // Keeps the first error line alone. Check turns it into the walk's failure after the step
        // during which it was logged.
        runner.CurrentEngine()->GetLog().AddSink([this](const engine::LogLine& line) {
            if (line.level == engine::LogLevel::Error && error_.empty()) error_ = line.text;
        });
        // An empty string means "held so far", and the first failure stops both the loop and the
        // way back to the main menu. End is still called after a failure, but its code is reported
        // only when nothing failed earlier.
        std::string failure = Opening();
        for (int i = 0; failure.empty() && i < settings_.steps; ++i) failure = RandomStep();
        if (failure.empty()) failure = BackToMainMenu();
        const int code = runner.End();
        if (failure.empty() && code != 0) failure = "the run ended with " + std::to_string(code);
        return failure;
    }

    std::string Script() const {
        std::string text = "# monkey seed " + std::to_string(seed_) + "\n";
        for (const auto& l : lines_) text += l + "\n";
        return text;
    }
    std::string Transcript() const { return transcript_.str(); }

private:
    // The list must not be empty: size() - 1 would wrap round to a huge index. An entry listed
    // twice is twice as likely to be picked.
    template <class T> T Pick(const std::vector<T>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
    }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    engine::Engine& Engine() { return *runner_->CurrentEngine(); }
    double Now() { return Engine().GetTime().time; }
    // Without the hook the answer is an empty string, which callers read as nothing covering the
    // pages.
    std::string CoveringAd() const { return hooks_.coveringAd ? hooks_.coveringAd() : ""; }

    std::string Opening() {
        std::string failure =
            Do("ads primary " + Pick<std::string>({std::begin(kProfiles), std::end(kProfiles)}));
        if (failure.empty())
            failure = Do("ads secondary " +
                         Pick<std::string>({std::begin(kProfiles), std::end(kProfiles)}));
        // Most walks answer the first-start consent at once, so that they get further.
        if (failure.empty() && Chance(0.9)) {
            // The loop has no break; after a failed line the test skips the rest, and the failure
            // is returned below.
            for (const char* line : {"wait 1", "click ConsentScreen/acceptButton", "wait 5"})
                if (failure.empty()) failure = Do(line);
        }
        return failure;
    }

    // One roll from 0 to 99 is held against rising limits. With no ad up that gives 50 in 100
    // presses, 12 back keys, 3 profile changes, 15 short runs of frames and 20 waits. With an ad
    // up, rolls 0 to 24 answer the ad and 25 to 49 remain for presses.
    std::string RandomStep() {
        const std::string ad = hooks_.showingAd ? hooks_.showingAd() : "none";
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
        if (ad != "none" && roll < 25)
            return Do(ad == "rewarded" ? (Chance(0.5) ? "ad watch" : "ad skip") : "ad close");
        // With nothing to press the roll is still below 62, so the step falls through to the back
        // key.
        if (roll < 50) {
            const std::string target = PressTarget();
            if (!target.empty()) return Do("click " + target);
        }
        if (roll < 62) return Do("back");
        if (roll < 65)
            return Do(std::string(Chance(0.5) ? "ads primary " : "ads secondary ") +
                      Pick<std::string>({std::begin(kProfiles), std::end(kProfiles)}));
        if (roll < 80)
            return Do("frames " + std::to_string(std::uniform_int_distribution<int>(1, 6)(rng_)));
        // Twelve entries with "1" in there twice, so a one-second wait comes up 2 times in 12.
        return Do("wait " + Pick<std::string>({"0.05", "0.1", "0.15", "0.2", "0.3", "0.5", "1", "1",
                                               "2", "3", "6", "11"}));
    }

    // Something pressable on screen, by its full path.
    std::string PressTarget() {
        std::vector<std::string> found;
        auto& scene = Engine().GetScene();
        for (auto* root : scene.Roots()) Collect(*root, found);
        if (found.empty()) return {};
        const std::string path = Pick(found);
        // The path is looked up again, since a click line can use it only if it resolves. If it
        // does not, the empty result makes RandomStep press back.
        return scene.Find(path) ? path : std::string();
    }

    // Goes depth first and leaves a whole subtree at its first inactive object. The order of the
    // list matters, as Pick chooses by index: another order gives another walk for the same seed.
    void Collect(engine::SceneObject& o, std::vector<std::string>& found) {
        if (!o.ActiveInHierarchy()) return;
        if (o.GetComponent<engine::Button>() || o.GetComponent<engine::Toggle>())
            if (auto* rect = o.GetComponent<engine::LayoutRect>(); rect && OnScreen(*rect))
                found.push_back(PathOf(o));
        for (auto* child : o.Children()) Collect(*child, found);
    }

    // Where a finger can press: the centre inside the screen (a scrolled-away button is not).
    bool OnScreen(const engine::LayoutRect& rect) {
        // A rectangle at x = -10 and 40 wide has its centre at 10 and counts; at x = -30 the
        // centre is -10 and it does not. The far edges are outside: on a screen 1080 wide, 1080 is
        // already off.
        const engine::Rect r = rect.WorldRect();
        const float x = r.x + r.width / 2, y = r.y + r.height / 2;
        const auto& screen = Engine().Screen();
        return x >= 0 && y >= 0 && x < static_cast<float>(screen.width) &&
               y < static_cast<float>(screen.height);
    }

    // Runs one line of script, then checks what must hold after it.
    std::string Do(const std::string& line) {
        // Recorded before it runs, so that the line that breaks a rule is the last one in the
        // printed script.
        lines_.push_back(line);
        auto parsed = frontend::ParseScript(line);
        if (auto* error = std::get_if<frontend::ScriptError>(&parsed))
            return "the monkey wrote a bad line: " + error->message;
        // Each call passes exactly one command; at(0) would throw for a line that parses to none.
        auto command = std::get<std::vector<frontend::ScriptCommand>>(parsed).at(0);
        command.line = static_cast<int>(lines_.size()) + 1;  // after the "# monkey" line
        // Must be read before the step, as it is what shows afterwards whether a click changed the
        // page.
        const std::string before = ActiveName();
        // The blank after "ad" matters: "ads primary slow" changes a profile and must not count as
        // input from the user.
        const bool input = line.starts_with("click") || line == "back" || line.starts_with("ad ");
        const int code = runner_->Step(command);
        if (code != 0) return "the step ended the run with " + std::to_string(code);
        // Any input ends the watch on the page opened before. This comes ahead of the next test,
        // so that a click which changes the page starts a new watch; a back key only ends one.
        if (input) opened_.clear();
        if (line.starts_with("click") && ActiveName() != before) {
            opened_ = ActiveName();
            openedAt_ = Now();
        }
        if (input) lastInput_ = Now();
        return Check();
    }

    // Runs after every step and returns the first broken rule, with the logged error ahead of the
    // page rules.
    std::string Check() {
        if (!error_.empty()) return "an error line: " + error_;
        auto& scene = Engine().GetScene();
        const auto* page = Maroway::UI::UIPageController::ActiveNow();
        if (!page && Engine().GetTime().frameCount == 0) return {};  // before the first frame
        if (!page) return "no active page";
        // The first-start consent page hides itself once answered and start-up goes on to the
        // main menu from under it: until then it stays the registered page.
        if (!page->Object().ActiveInHierarchy() && ActiveName() != "ConsentScreen")
            return "the active page " + ActiveName() + " is hidden";
        const std::string active = ActiveName();
        if (Visible(scene, "WatchAdPopup") && !active.starts_with("AppDescription"))
            return "the watch-ad popup is up over " + active;
        if (Visible(scene, "SavingPopup") && !Visible(scene, "InstallScreen"))
            return "the saving popup is up without its install page";
        if (Visible(scene, "MyAddonsRemovePopup") && active != "MyAddons")
            return "the remove popup is up over " + active;
        // A page opened by a press at 12.0 and gone at 12.5 is not reported yet; if another page
        // is still active at 13.0 with no input between, it is. The saving popup is let off, as it
        // may close by itself.
        if (!opened_.empty() && Now() - openedAt_ >= 1.0 && active != opened_ &&
            opened_ != "SavingPopup")
            return "the page " + opened_ + " opened by a press closed itself without input (now " +
                   active + ")";
        return CheckBanner(active);
    }

    // Checked once the app has been left alone for a while and nothing covers the pages.
    std::string CheckBanner(const std::string& active) {
        const std::string ad = CoveringAd();
        if (Now() - lastInput_ < 1.0 || !ad.empty() || Maroway::UI::UIPageController::TopPopup())
            return {};
        auto* ads = Engine().GetScene().FindComponent<Maroway::Ads::AdsManager>();
        if (!ads) return {};
        // Pages in neither group have no rule about banners and pass either way.
        const bool none = active.starts_with("AppDescription") || active == "ConsentScreen";
        const bool one = active == "ModSelection" || active == "InstallScreen";
        if (none && ads->BannerWanted()) return "a banner is asked for on " + active;
        if (one && !ads->BannerWanted()) return "no banner is asked for on " + active;
        return {};
    }

    // From anywhere, a few presses of the back key lead to the main menu (the first-start
    // consent page aside: it needs an answer; the result page's way back is its back-to-mods
    // button, the key does nothing there).
    std::string BackToMainMenu() {
        // Each round is one press and a wait, and Do runs all checks after both, so a rule broken
        // on the way back fails the walk too.
        for (int i = 0; i < 8 && ActiveName() != "MainMenu"; ++i) {
            // The consent page can stay registered after its answer. Only while the main menu is
            // not visible does it end the walk here.
            if (ActiveName() == "ConsentScreen" && !Visible(Engine().GetScene(), "MainMenu"))
                return {};
            // The button is pressed only when no popup or ad lies over the result page; otherwise
            // the back key goes first to what is on top.
            const char* key = ActiveName() == "InstallResultScreen" &&
                                      !Maroway::UI::UIPageController::TopPopup() &&
                                      CoveringAd().empty()
                                  ? "click InstallResultScreen/backToModsButton"
                                  : "back";
            for (const char* line : {key, "wait 1"})
                if (std::string failure = Do(line); !failure.empty()) return failure;
        }
        if (ActiveName() != "MainMenu")
            return "8 presses of the back key did not lead to the main menu (at " + ActiveName() +
                   ")";
        return {};
    }

    const Settings& settings_;
    long seed_;
    // Every choice draws from this one generator in turn, so adding or removing a draw changes all
    // later steps of every seed.
    std::mt19937_64 rng_;
    frontend::AppRun run_;
    frontend::ScriptHooks hooks_;
    frontend::ScriptRunner* runner_ = nullptr;
    std::ostringstream transcript_, errors_;
    std::vector<std::string> lines_;
    std::string error_;
    std::string opened_;  // the page the last press opened, while no later input came
    double openedAt_ = 0;
    double lastInput_ = 0;
};

// A dash anywhere makes the text a range with both ends included: "3-5" gives 3, 4, 5, while "7,9"
// gives 7 and 9. Text that is no number makes std::stol throw, which main catches.
std::vector<long> SeedsOf(const std::string& text) {
    std::vector<long> seeds;
    if (const auto dash = text.find('-'); dash != std::string::npos) {
        const long first = std::stol(text.substr(0, dash)), last = std::stol(text.substr(dash + 1));
        for (long seed = first; seed <= last; ++seed) seeds.push_back(seed);
        return seeds;
    }
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) seeds.push_back(std::stol(part));
    return seeds;
}

// Returns false once the usage has been printed. An option that needs a value but stands last
// fails the test on `more` and ends up at the usage too.
bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--seeds" && more) {
            s.seeds = SeedsOf(argv[++i]);
        } else if (arg == "--steps" && more) {
            s.steps = std::stoi(argv[++i]);
        } else if (arg == "--pack" && more) {
            s.pack = argv[++i];
        } else if (arg == "--keep") {
            s.keep = true;
        } else {
            std::cerr << "usage: monkey [--seeds FIRST-LAST|A,B,...] [--steps N] [--pack DIR] "
                         "[--keep]\n";
            return false;
        }
    }
    return true;
}

// The desktop's folders are the run's own, as in the script tests: nothing of the machine's
// set-up leaks in, and nothing goes to the user's trash.
void OwnEnvironment(const fs::path& base) {
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // GNU gettext looks at LANGUAGE ahead of LC_ALL, so a value left here could still change the
    // language of the texts.
    unsetenv("LANGUAGE");
    unsetenv("LC_MESSAGES");
    unsetenv("XDG_CURRENT_DESKTOP");
    for (const char* name :
         {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        setenv(name, (base / name).c_str(), 1);
}

}  // namespace

// Exits with 0 when all walks held, 1 when any failed, 2 for bad arguments and 3 for a refused
// pack.
int main(int argc, char** argv) {
    Settings settings;
    try {
        if (!Parse(argc, argv, settings)) return 2;
    } catch (const std::exception&) {
        std::cerr << "monkey: --seeds takes FIRST-LAST or A,B,..., --steps a number\n";
        return 2;
    }
    if (settings.seeds.empty()) settings.seeds = SeedsOf("0-299");
    // The process id keeps runs that go on at the same time out of each other's folders.
    const fs::path base =
        fs::temp_directory_path() / ("maroway-monkey-" + std::to_string(getpid()));
    // Comes before the pack is loaded and any app starts, so that whatever reads the environment
    // from here on sees the run's own folders.
    OwnEnvironment(base);
    scene::PackResult loaded = scene::LoadPack(settings.pack);
    if (!loaded.Ok()) {
        std::cerr << "monkey: the pack " << settings.pack << " was refused:\n" << loaded.Report();
        return 3;
    }
    int failed = 0;
    for (const long seed : settings.seeds) {
        const fs::path folder = base / ("seed" + std::to_string(seed));
        // The pack is loaded once, but each seed gets its own Walk and data folder, so no walk
        // starts from what another one saved.
        Walk walk(settings, loaded.pack, seed, folder);
        const std::string failure = walk.Run();
        const fs::path script = folder / "walk.mwscript";
        if (!failure.empty() || settings.keep) {
            // A stream does not create folders; this one exists because the Walk constructor made
            // the data folder inside it.
            std::ofstream(script) << walk.Script();
            std::ofstream(folder / "transcript.txt") << walk.Transcript();
        }
        if (failure.empty()) {
            if (!settings.keep) fs::remove_all(folder);
            continue;
        }
        ++failed;
        std::cout << "monkey: seed " << seed << " failed: " << failure << "\n"
                  << "reproduce with: maroway --headless --locale en --script " << script.string()
                  << "\n(transcript: " << (folder / "transcript.txt").string() << ")\n"
                  << walk.Script() << "\n";
    }
    const auto walks = static_cast<int>(settings.seeds.size());
    std::cout << "monkey: " << walks - failed << " of " << walks << " walks held ("
              << settings.steps << " steps each)\n";
    // After a failure the base folder stays, since the report printed above points at the script
    // and transcript in it.
    if (failed == 0 && !settings.keep) fs::remove_all(base);
    return failed == 0 ? 0 : 1;
}
