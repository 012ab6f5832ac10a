// What a drawn frame costs in the window's software renderer: the busiest screen (a description
// page with its picture, text and native ad panel, under the watch-ad popup) against a frame that
// only clears and presents. Target: at most 1.5x. Run: build/<dir>/bench/render_bench
//
// The counter "x_clear" on each busiest-screen benchmark is its time per frame over that of the
// clear-and-present frames drawn between its frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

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
// share whatever else the machine is doing; the iteration time is the busiest frame's. before, if
// given, runs untimed ahead of each busiest frame. Returns the busiest frame's time over the other.
template <class Before> double AgainstClear(benchmark::State& state, Before before) {
    App& app = TheApp();
    using Clock = std::chrono::steady_clock;
    double busiest = 0, clear = 0;
    for (auto _ : state) {
        before();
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
    if (clear <= 0) return 0;
    state.counters["x_clear"] = busiest / clear;
    return busiest / clear;
}

// The popup over the page as it stays while the popup is up: the page and the shade are copied
// back from the first frames' pixels.
void BM_BusiestScreenFrame(benchmark::State& state) {
    g_lastRatio = AgainstClear(state, [] {});  // target: at most 1.5
}
BENCHMARK(BM_BusiestScreenFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same with a text under the popup changing in every frame, so the page and the shade are
// drawn in every frame (for information).
void BM_BusiestScreenFramePageChanging(benchmark::State& state) {
    engine::TextLabel* label = nullptr;
    if (auto* o = TheApp().engine->GetScene().Find("AppDescription0/installButton/Label"))
        label = o->GetComponent<engine::TextLabel>();
    if (!label) {
        state.SkipWithError("no label under the popup");
        return;
    }
    const std::string texts[2] = {label->text, label->text + "."};
    int frame = 0;
    AgainstClear(state, [&] { label->text = texts[++frame % 2]; });
    label->text = texts[0];
}
BENCHMARK(BM_BusiestScreenFramePageChanging)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_lastRatio > 0)
        std::printf(
            "ratio busiest screen frame %5.2fx a clear-and-present frame (target at most 1.5x): %s\n",
            g_lastRatio, g_lastRatio <= 1.5 ? "met" : "NOT MET");
    return 0;
}
