// What a drawn frame costs in the window's software renderer: the busiest screen (a description
// page with its picture, text and native ad panel, under the watch-ad popup) against a frame that
// only clears and presents. Target: at most 2x. Run: build/<dir>/bench/render_bench
//
// The counter "x_clear" on the scene benchmark is its time per frame over the clear-and-present
// time measured in the same process.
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
        window->Attach(*engine);
        // The description page with its native ads, under the watch-ad popup.
        for (const char* path : {"MainMenu/toModsButton", "ModSelection/ModItem0", "AppDescription0/installButton"}) {
            auto* o2 = engine->GetScene().Find(path);
            if (!o2) {
                std::cerr << path << " names no object\n";
                return false;
            }
            auto r = o2->GetComponent<engine::LayoutRect>()->WorldRect();
            engine->GetInput().QueuePress({r.x + r.width / 2, r.y + r.height / 2});
            engine->RunFor(2);
        }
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

double ClearPresentSeconds(App& app, int frames) {
    SDL_Renderer* r = app.window->Renderer();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        SDL_SetRenderDrawColor(r, 11, 15, 14, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_ClearAndPresent(benchmark::State& state) {
    App& app = TheApp();
    SDL_Renderer* r = app.window->Renderer();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 11, 15, 14, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
    }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

void BM_BusiestScreenFrame(benchmark::State& state) {
    App& app = TheApp();
    const double clear = ClearPresentSeconds(app, 300);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        app.window->Render();
        app.window->Present();
    }
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["x_clear"] = frame / clear;  // target: at most 2
    g_lastRatio = frame / clear;
}
BENCHMARK(BM_BusiestScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_lastRatio > 0)
        std::printf("ratio busiest screen frame %5.2fx a clear-and-present frame (target at most 2.0x): %s\n",
                    g_lastRatio, g_lastRatio <= 2.0 ? "met" : "NOT MET");
    return 0;
}
