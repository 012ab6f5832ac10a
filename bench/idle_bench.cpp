// The window at rest on the real clock: for each page (consent, main menu, help, mod list,
// description), once its transitions are over, the frames it presents a second and the CPU the
// whole process takes (every thread), then the same while minimised. Targets: at most 0.5 frames a second and 1 % of a core at rest on every page; the
// lines give the worst page. Runs offscreen on the software renderer, as the window tests do.
//
//     build/<dir>/bench/idle_bench [--seconds S]   (S: the rest measured on each page, default 3)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "bench/demo_pack.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "frontend/sdl/window_frontend.h"
#include "scene/scene_builder.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// The engine's clock: stepped by hand on the way to a page (drawn by no one, so it takes no real
// time), then real time from where it stood.
struct BenchClock {
    bool live = false;
    Steady::time_point fake = Steady::now();
    Steady::duration shift{};
    Steady::time_point Now() const { return live ? Steady::now() + shift : fake; }
    void GoLive() {
        shift = fake - Steady::now();
        live = true;
    }
    void Stop() {
        fake = Now();
        live = false;
    }
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

struct Rest {
    double framesPerSecond = 0, cpuPercent = 0;
};

class Bench {
public:
    bool Open(bool consentStored) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);  // the software renderer's own pixels
        data_ = fs::temp_directory_path() / ("maroway-idle-bench-" + std::to_string(getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_);
        engine::EngineOptions o;
        o.simulated = false;
        o.monotonicClock = [this] { return clock_.Now(); };
        o.paths.assetsFolder = DemoPack().folder;
        o.paths.applicationIdentifier = DemoPack().applicationIdentifier;
        o.paths.persistentDataFolder = data_;
        engine::DeviceProfile("phone", o.screen);
        frontend::WindowOptions w = frontend::WindowOptions::Offscreen();
        w.hidden = false;  // the offscreen driver shows nothing either way
        std::string error;
        window_ = frontend::WindowFrontend::Create(w, o.screen, DemoPack().folder, error);
        if (!window_) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        engine_ = std::make_unique<engine::Engine>(o);
        if (consentStored) {
            engine_->Prefs().SetString("IsAdmobNpa", "0");
            engine_->Prefs().SetString("IsFallbackAdsConsent", "true");
        }
        scene::BuildScene(*engine_, DemoPack(), {"en", ""});
        return true;
    }
    ~Bench() {
        engine_.reset();
        window_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    // Undrawn frames on the hand-stepped clock until the page is active (at most 20 s of them).
    bool Reach(const char* page, const char* tap = nullptr, bool back = false) {
        window_->Detach();
        clock_.Stop();
        if (back) engine_->GetInput().QueueBackKey();
        if (tap) {
            auto* o = engine_->GetScene().Find(tap);
            if (!o) return std::fprintf(stderr, "%s names no object\n", tap), false;
            const engine::Rect r = o->GetComponent<engine::LayoutRect>()->WorldRect();
            engine_->GetInput().QueuePress({r.x + r.width / 2, r.y + r.height / 2});
        }
        for (int i = 0; i < 1200 && !OnPage(page); ++i) Step();
        for (int i = 0; i < 120; ++i) Step();  // its transition and the banner settle
        if (!OnPage(page)) return std::fprintf(stderr, "%s was not reached\n", page), false;
        window_->Attach(*engine_);
        return true;
    }

    // The window's own loop on the real clock for that long.
    Rest Measure(double seconds, bool minimised) {
        clock_.GoLive();
        if (minimised) WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        // Work the page waits for (the consent form, ads) lands in real time: the rest begins
        // after a second without a frame presented (at most 10 s on).
        const auto settle = Steady::now();
        auto quiet = Steady::now();
        for (std::uint64_t n = window_->FramesPresented();
             Steady::now() - quiet < std::chrono::seconds(1) &&
             Steady::now() - settle < std::chrono::seconds(10);) {
            Frame();
            if (window_->FramesPresented() != n)
                n = window_->FramesPresented(), quiet = Steady::now();
        }
        const std::uint64_t frames = window_->FramesPresented();
        const double cpu = CpuSeconds();
        const auto start = Steady::now();
        double elapsed = 0;
        while (elapsed < seconds) {
            Frame();
            elapsed = std::chrono::duration<double>(Steady::now() - start).count();
        }
        Rest r;
        r.framesPerSecond = static_cast<double>(window_->FramesPresented() - frames) / elapsed;
        r.cpuPercent = 100 * (CpuSeconds() - cpu) / elapsed;
        if (minimised) WindowEvent(SDL_WINDOWEVENT_RESTORED);
        return r;
    }

private:
    static bool OnPage(const char* name) {
        auto* page = Maroway::UI::UIPageController::ActiveNow();
        return page && page->Object().Name() == name;
    }
    void Step() {
        clock_.fake += std::chrono::microseconds(16667);
        engine_->Frame();
    }
    void Frame() {
        window_->PumpEvents();
        engine_->Frame();
    }
    void WindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_->Window());
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    BenchClock clock_;
    fs::path data_;
    std::unique_ptr<frontend::WindowFrontend> window_;
    std::unique_ptr<engine::Engine> engine_;
};

struct Page {
    const char* name;
    const char* tap;       // what opens it from the page before
    bool back = false;     // the back key leads there instead
    bool measured = true;  // else only passed on the way
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.2, std::atof(argv[i + 1]));
    Rest worst;
    auto report = [&](const char* page, const Rest& r) {
        std::printf("%-16s %6.2f frames/s presented, CPU %5.2f %% of a core\n", page,
                    r.framesPerSecond, r.cpuPercent);
        worst.framesPerSecond = std::max(worst.framesPerSecond, r.framesPerSecond);
        worst.cpuPercent = std::max(worst.cpuPercent, r.cpuPercent);
    };
    {
        Bench first;  // the first start asks for consent
        if (!first.Open(false) || !first.Reach("ConsentScreen")) return 1;
        report("ConsentScreen", first.Measure(seconds, false));
    }
    Bench bench;
    if (!bench.Open(true)) return 1;
    const Page pages[] = {{"MainMenu", nullptr},
                          {"HelpScreen", "MainMenu/instructionsButton"},
                          {"MainMenu", nullptr, true, false},
                          {"ModSelection", "MainMenu/toModsButton"},
                          {"AppDescription0", "ModSelection/ModItem0"}};
    for (const Page& p : pages) {
        if (!bench.Reach(p.name, p.tap, p.back)) return 1;
        if (p.measured) report(p.name, bench.Measure(seconds, false));
    }
    const Rest minimised = bench.Measure(seconds, true);
    std::printf("%-16s %6.2f frames/s presented, CPU %5.2f %% of a core (minimised)\n",
                "AppDescription0", minimised.framesPerSecond, minimised.cpuPercent);
    std::printf(
        "idle window, frames presented per second at rest: %.2f fps (target at most 0.5 fps)\n",
        worst.framesPerSecond);
    std::printf("CPU at rest: %.2f %% (target at most 1 %%)\n", worst.cpuPercent);
    return 0;
}
