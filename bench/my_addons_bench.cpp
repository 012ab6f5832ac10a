// The My add-ons page of the demo scene over a games folder of 500 packs, read by the desktop's
// installed-content class as in the app, on the simulated clock.
//
// MyAddonsRestingFrame: one frame of the whole scene with the page up and its list read. Target:
//   at most 5 % of a 16.7 ms frame, as an idle description frame.
// MyAddonsScrollingFrame: one frame in which the list moves by a wheel step (back up at the end).
//   Same target.
// MyAddonsListing: from the page's button to the whole list on the page; its slowest frame is
//   printed for information ("worst_frame_us").
// MyAddonsDrawnFrame: a frame at rest drawn by the window's software renderer, offscreen (where
//   the window is built), for information.
// Prints the verdict lines after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/core/windows_manager.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "app/ui/screens/my_addons/my_addons_screen_controller.h"
#include "app/ui/screens/my_addons/my_addons_screen_view.h"
#include "bench/demo_pack.h"
#include "desktop/native_classes.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"
#ifdef MAROWAY_BENCH_WINDOW
#include "frontend/sdl/window_frontend.h"
#endif

namespace {

namespace fs = std::filesystem;
namespace MyAddons = Maroway::UI::MyAddonsScreen;
constexpr double kFrameBudgetNs = 16.7e6;
constexpr int kPacks = 500;

double gRestingNs = 0;
double gScrollingNs = 0;

void Write(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Resource and behaviour packs and worlds; the page's cost is in its rows, not in the packs' files.
void MakeGames(const fs::path& games, int packs) {
    for (int p = 0; p < packs; ++p) {
        const char* kind = p % 10 < 5   ? "resource_packs"
                           : p % 10 < 9 ? "behavior_packs"
                                        : "minecraftWorlds";
        const fs::path pack = games / kind / ("Pack" + std::to_string(p));
        fs::create_directories(pack);
        if (p % 10 == 9) {
            Write(pack / "levelname.txt", "World " + std::to_string(p));
            Write(pack / "level.dat", std::string(200, 'w'));
            continue;
        }
        char uuid[64];
        std::snprintf(uuid, sizeof uuid, "%08x-0000-4000-8000-%012x", p, p);
        Write(
            pack / "manifest.json",
            R"({"format_version": 2, "header": {"name": "Pack )" + std::to_string(p) +
                R"(", "uuid": ")" + uuid + R"(", "version": [1, 0, )" + std::to_string(p) +
                R"(]}, "modules": [{"type": "resources", "uuid": "00000000-0000-4000-8000-000000000000", "version": [1, 0, 0]}]})");
    }
}

// A data folder where consent is answered and a games folder of `packs` packs.
struct Folders {
    fs::path data;
    fs::path games;

    explicit Folders(int packs) {
        data =
            fs::temp_directory_path() / ("maroway_my_addons_bench_" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        games = data / "com.mojang";
        MakeGames(games, packs);
        engine::PreferenceStore prefs(data / "prefs.json");
        prefs.SetString("IsAdmobNpa", "0");
        prefs.SetString("IsFallbackAdsConsent", "true");
        prefs.SetInt("sound", 1);
    }
    ~Folders() {
        desktop::UnregisterNativeClasses();
        fs::remove_all(data);
    }
};

bool OnPage(const char* name) {
    auto* page = Maroway::UI::UIPageController::ActiveNow();
    return page && page->Object().Name() == name;
}

// The demo scene on its main menu.
std::unique_ptr<engine::Engine> StartApp(const Folders& folders, engine::EngineOptions o = {}) {
    desktop::DesktopSettings settings;
    settings.headless = true;
    settings.gamesDir = folders.games;
    desktop::RegisterNativeClasses(settings);
    o.simulated = true;
    o.paths.persistentDataFolder = folders.data;
    o.paths.assetsFolder = DemoPack().folder;
    o.paths.applicationIdentifier = DemoPack().applicationIdentifier;
    auto engine = std::make_unique<engine::Engine>(o);
    scene::BuildScene(*engine, DemoPack(), {"en", ""});
    for (double start = engine->GetTime().time;
         !OnPage("MainMenu") && engine->GetTime().time - start < 30;)
        engine->Frame();
    return engine;
}

MyAddons::MyAddonsScreenController* Page(engine::Engine& engine) {
    auto* page = engine.GetScene().Find("MyAddons");
    return page ? page->GetComponent<MyAddons::MyAddonsScreenController>() : nullptr;
}

// Opens the page and runs frames until its list is read (the worker's reports arrive through the
// cross-thread queue, so this waits on the wall clock too); returns the slowest frame in ns.
double OpenAndList(engine::Engine& engine, benchmark::State& state) {
    auto* wm = engine.GetScene().FindComponent<Maroway::WindowsManager>();
    auto* page = Page(engine);
    if (!wm || !page || !OnPage("MainMenu")) {
        state.SkipWithError("the app did not reach the main menu");
        return 0;
    }
    wm->ShowMyAddonsScreen();
    double worst = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((page->IsListing() || page->Items().size() < static_cast<std::size_t>(kPacks)) &&
           std::chrono::steady_clock::now() < deadline) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Frame();
        worst = std::max(
            worst, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                       .count());
        if (page->IsListing()) std::this_thread::yield();
    }
    if (page->Items().size() != static_cast<std::size_t>(kPacks)) {
        state.SkipWithError("the page did not list every pack");
        return 0;
    }
    engine.RunFor(1);  // the page's transition ends
    return worst;
}

void MyAddonsListing(benchmark::State& state) {
    Folders folders(kPacks);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = StartApp(folders);
        state.ResumeTiming();
        worst = std::max(worst, OpenAndList(*engine, state));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["worst_frame_us"] = worst / 1e3;
}
BENCHMARK(MyAddonsListing)->Unit(benchmark::kMillisecond)->Iterations(3);

void MyAddonsRestingFrame(benchmark::State& state) {
    Folders folders(kPacks);
    auto engine = StartApp(folders);
    OpenAndList(*engine, state);
    for (auto _ : state) engine->Frame();
}
BENCHMARK(MyAddonsRestingFrame)->Unit(benchmark::kMicrosecond);

void MyAddonsScrollingFrame(benchmark::State& state) {
    Folders folders(kPacks);
    auto engine = StartApp(folders);
    OpenAndList(*engine, state);
    auto* page = engine->GetScene().Find("MyAddons");
    auto* view = page ? page->GetComponent<MyAddons::MyAddonsScreenView>() : nullptr;
    auto* scroll = view ? view->listScroll.Get() : nullptr;
    if (!scroll) {
        state.SkipWithError("no list to scroll");
        return;
    }
    float step = -120;  // a wheel step down the list
    for (auto _ : state) {
        const float before = scroll->NormalizedPosition().y;
        scroll->ScrollBy({0, -step});
        if (scroll->NormalizedPosition().y == before)
            step = -step;  // at an end: back the other way
        engine->Frame();
    }
}
BENCHMARK(MyAddonsScrollingFrame)->Unit(benchmark::kMicrosecond);

#ifdef MAROWAY_BENCH_WINDOW
void MyAddonsDrawnFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Folders folders(kPacks);
    engine::EngineOptions o;
    engine::DeviceProfile("phone", o.screen);
    std::string error;
    auto window = frontend::WindowFrontend::Create(frontend::WindowOptions::Offscreen(), o.screen,
                                                   DemoPack().folder, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto engine = StartApp(folders, o);
    OpenAndList(*engine, state);
    window->Attach(*engine);
    engine->RunFrames(3);  // texts and pictures made
    for (auto _ : state) engine->Frame();
    engine.reset();
}
BENCHMARK(MyAddonsDrawnFrame)->Unit(benchmark::kMicrosecond);
#endif

class Verdicts : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_name.function_name == "MyAddonsRestingFrame")
                gRestingNs = r.GetAdjustedRealTime() * 1e3;
            if (r.run_name.function_name == "MyAddonsScrollingFrame")
                gScrollingNs = r.GetAdjustedRealTime() * 1e3;
        }
    }
};

void Verdict(const char* what, double ns) {
    if (ns <= 0) return;
    const double pct = 100.0 * ns / kFrameBudgetNs;
    std::printf("%s: %.1f us = %.2f %% of a 16.7 ms frame (target at most 5 %%): %s\n", what,
                ns / 1e3, pct, pct <= 5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Verdicts reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Verdict("my add-ons frame at rest, 500 packs listed", gRestingNs);
    Verdict("my add-ons frame scrolling, 500 packs listed", gScrollingNs);
    return 0;
}
