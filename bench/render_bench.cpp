// What a drawn frame costs in the window's software renderer: the busiest screen (a description
// page with its picture, text and native ad panel, under the watch-ad popup) against a frame that
// only clears and presents. Target: at most 2x. Run: build/<dir>/bench/render_bench
//
// The counter "x_clear" on the scene benchmark is its time per frame over that of the
// clear-and-present frames drawn between its frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "frontend/sdl/window_frontend.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"

namespace {

namespace fs = std::filesystem;

struct App {
    fs::path data;
    scene::Pack pack;
    std::unique_ptr<frontend::WindowFrontend> window;
    std::unique_ptr<engine::Engine> engine;

    bool Open() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        data = fs::temp_directory_path() / ("maroway-render-bench-" + std::to_string(getpid()));
        fs::create_directories(data);
        auto loaded = scene::LoadPack(MAROWAY_BENCH_PACK);
        if (!loaded.Ok()) {
            std::cerr << loaded.Report();
            return false;
        }
        pack = std::move(loaded.pack);
        engine::EngineOptions o;
        o.paths.assetsFolder = pack.folder;
        o.paths.applicationIdentifier = pack.applicationIdentifier;
        o.paths.persistentDataFolder = data;
        engine::DeviceProfile("phone", o.screen);
        const frontend::WindowOptions w = frontend::WindowOptions::Offscreen();
        std::string error;
        window = frontend::WindowFrontend::Create(w, o.screen, pack.folder, error);
        if (!window) {
            std::cerr << error << "\n";
            return false;
        }
        engine = std::make_unique<engine::Engine>(o);
        engine->Prefs().SetString("IsAdmobNpa", "0");
        engine->Prefs().SetString("IsFallbackAdsConsent", "true");
        scene::BuildScene(*engine, pack);
        engine->RunFor(8);  // to the main menu, not drawn
        // The description page with its native ads, under the watch-ad popup (the way there is
        // not drawn either; the measured frames draw it).
        for (const char* path :
             {"MainMenu/toModsButton", "ModSelection/ModItem0", "AppDescription0/installButton"}) {
            auto* o2 = engine->GetScene().Find(path);
            if (!o2) {
                std::cerr << path << " names no object\n";
                return false;
            }
            auto r = o2->GetComponent<engine::LayoutRect>()->WorldRect();
            engine->GetInput().QueuePress({r.x + r.width / 2, r.y + r.height / 2});
            engine->RunFor(2);
        }
        window->Attach(*engine);
        for (int i = 0; i < 3; ++i) engine->Frame();  // pictures, texts and scaled copies made
        return true;
    }
    ~App() {
        engine.reset();
        window.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
};

App& TheApp() {
    static App app;
    static bool ok = app.Open();
    if (!ok) std::exit(1);
    return app;
}

double g_lastRatio = 0;  // of the last run of the busiest-screen benchmark

void ClearAndPresent(SDL_Renderer* r) {
    SDL_SetRenderDrawColor(r, 11, 15, 14, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
}

void BM_ClearAndPresent(benchmark::State& state) {
    App& app = TheApp();
    SDL_Renderer* r = app.window->Renderer();
    for (auto _ : state) ClearAndPresent(r);
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

// Each iteration draws one busiest frame and one clear-and-present frame, timed apart, so the two
// share whatever else the machine is doing; the iteration time is the busiest frame's.
void BM_BusiestScreenFrame(benchmark::State& state) {
    App& app = TheApp();
    using Clock = std::chrono::steady_clock;
    double busiest = 0, clear = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        app.window->Render();
        app.window->Present();
        const auto t1 = Clock::now();
        ClearAndPresent(app.window->Renderer());
        const auto t2 = Clock::now();
        const double frame = std::chrono::duration<double>(t1 - t0).count();
        busiest += frame;
        clear += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(frame);
    }
    if (clear > 0) {
        state.counters["x_clear"] = busiest / clear;  // target: at most 2
        g_lastRatio = busiest / clear;
    }
}
BENCHMARK(BM_BusiestScreenFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_lastRatio > 0)
        std::printf(
            "ratio busiest screen frame %5.2fx a clear-and-present frame (target at most 2.0x): %s\n",
            g_lastRatio, g_lastRatio <= 2.0 ? "met" : "NOT MET");
    return 0;
}
