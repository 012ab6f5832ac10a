// The full demo scene on the simulated clock.
//
// StartupRoad: from an empty engine (consent already stored) to the main menu being the active
//   page: building the scene, the loading screen and its interstitial wait, then the teardown;
//   after one untimed road, so the process's first-time costs are not counted in every road.
//   Target: simulated time runs at least 1000x faster than real time ("x_realtime" counter).
// IdleDescriptionFrame: one frame of the whole scene resting on a description page with its
//   native ads loaded. Target: at most 5 % of a 16.7 ms frame ("budget_pct" counter).
// Prints the verdict lines after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/windows_manager.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "bench/demo_pack.h"
#include "engine/engine.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"
#ifdef MAROWAY_BENCH_DESKTOP
#include "desktop/native_classes.h"
#endif

namespace {

namespace fs = std::filesystem;
constexpr double kFrameBudgetNs = 16.7e6;

double gRealtimeRatio = 0;
double gFrameNs = 0;

// A data folder where consent is already answered, so the road goes straight to the main menu.
fs::path DataFolder() {
    fs::path folder =
        fs::temp_directory_path() / ("maroway_scene_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    engine::PreferenceStore prefs(folder / "prefs.json");
    prefs.SetString("IsAdmobNpa", "0");
    prefs.SetString("IsFallbackAdsConsent", "true");
    prefs.SetInt("sound", 1);
    return folder;
}

std::unique_ptr<engine::Engine> StartApp(const fs::path& data) {
#ifdef MAROWAY_BENCH_DESKTOP
    desktop::DesktopSettings settings;
    settings.headless = true;
    settings.gamesDir = data / "com.mojang";
    desktop::RegisterNativeClasses(settings);
#endif
    engine::EngineOptions o;
    o.simulated = true;
    o.paths.persistentDataFolder = data;
    o.paths.assetsFolder = DemoPack().folder;
    o.paths.applicationIdentifier = DemoPack().applicationIdentifier;
    auto engine = std::make_unique<engine::Engine>(o);
    scene::BuildScene(*engine, DemoPack(), {"en", ""});
    return engine;
}

bool OnPage(const char* name) {
    auto* page = Maroway::UI::UIPageController::ActiveNow();
    return page && page->Object().Name() == name;
}

// Frames until the page is active, at most `limit` simulated seconds; returns the time it took.
double RunUntilPage(engine::Engine& engine, const char* name, double limit) {
    double start = engine.GetTime().time;
    while (!OnPage(name) && engine.GetTime().time - start < limit) engine.Frame();
    return engine.GetTime().time - start;
}

void StartupRoad(benchmark::State& state) {
    fs::path data = DataFolder();
    // One road before timing: the process's first-time costs (the pack read before any engine, the
    // ad networks' threads made once per process, the dynamic linker's first calls) belong to the
    // process start, measured on its own, not to every road.
    RunUntilPage(*StartApp(data), "MainMenu", 30);
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto engine = StartApp(data);
        double took = RunUntilPage(*engine, "MainMenu", 30);
        if (!OnPage("MainMenu")) {
            state.SkipWithError("the main menu never became the active page");
            break;
        }
        engine.reset();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += took;
    }
    fs::remove_all(data);
    if (wall > 0) {
        gRealtimeRatio = simulated / wall;
        state.counters["x_realtime"] = gRealtimeRatio;
        state.counters["sim_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(StartupRoad)->Unit(benchmark::kMillisecond)->Iterations(10);

void IdleDescriptionFrame(benchmark::State& state) {
    fs::path data = DataFolder();
    auto engine = StartApp(data);
    RunUntilPage(*engine, "MainMenu", 30);
    auto* wm = engine->GetScene().FindComponent<Maroway::WindowsManager>();
    if (!wm || !OnPage("MainMenu")) {
        state.SkipWithError("the app did not reach the main menu");
        return;
    }
    wm->ShowModSelectionScreen();
    engine->RunFor(1);
    wm->ShowAppDescriptionScreen(0);
    engine->RunFor(5);  // the page's transition ends and its native ads load
    if (!OnPage("AppDescription0")) {
        state.SkipWithError("the description page did not become the active page");
        return;
    }
    for (auto _ : state) engine->Frame();
    engine.reset();
    fs::remove_all(data);
}
BENCHMARK(IdleDescriptionFrame)->Unit(benchmark::kMicrosecond);

class Verdicts : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_name.function_name == "IdleDescriptionFrame" && !r.error_occurred)
                gFrameNs = r.GetAdjustedRealTime() * 1e3;  // reported in microseconds
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Verdicts reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (gRealtimeRatio > 0)
        std::printf("start-up road: %.0fx faster than real time (target at least 1000x): %s\n",
                    gRealtimeRatio, gRealtimeRatio >= 1000 ? "met" : "NOT met");
    if (gFrameNs > 0) {
        double pct = 100.0 * gFrameNs / kFrameBudgetNs;
        std::printf(
            "idle description frame: %.1f us = %.2f %% of a 16.7 ms frame (target at most 5 %%): %s\n",
            gFrameNs / 1e3, pct, pct <= 5 ? "met" : "NOT met");
    }
    return 0;
}
