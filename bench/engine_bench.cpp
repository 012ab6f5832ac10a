// The frame loop's own cost, each against a baseline in the same run:
// - per-frame hooks of 2,000 components against a bare loop of the same virtual calls on the
//   same components (target: at most 2x);
// - a frame while 100,000 routines wait on long timers against one while 10 wait (target: at
//   most 1.5x: waiting must not cost per frame).
// Prints "ratio" lines after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/engine.h"

namespace {

constexpr int kComponents = 2000;

class Spinner : public engine::Component {
public:
    long long ticks = 0;
    // Public, so the bare loop makes the very same virtual call.
    void OnUpdate() override { benchmark::DoNotOptimize(++ticks); }
};

struct SpinnerScene {
    engine::Engine engine{engine::EngineOptions{}};
    std::vector<Spinner*> spinners;
    SpinnerScene() {
        auto& scene = engine.GetScene();
        auto& root = scene.CreateObject("Root");
        spinners.reserve(kComponents);
        for (int i = 0; i < kComponents; ++i)
            spinners.push_back(&scene.CreateObject("S", &root).AddComponent<Spinner>());
        engine.RunFrames(2);  // creation, enable and first-frame hooks are behind us
    }
};

void BareVirtualCalls(benchmark::State& state) {
    SpinnerScene s;
    for (auto _ : state) {
        for (Spinner* c : s.spinners) c->OnUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

void FrameOfComponents(benchmark::State& state) {
    SpinnerScene s;
    for (auto _ : state) {
        s.engine.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

engine::Routine WaitLong() { co_await engine::WaitForSeconds{1e6f}; }

class Holder : public engine::Component {};

void FrameWithWaitingRoutines(benchmark::State& state) {
    engine::Engine engine{engine::EngineOptions{}};
    auto& holder = engine.GetScene().CreateObject("Holder").AddComponent<Holder>();
    engine.StartScene();
    for (long long i = 0; i < state.range(0); ++i) (void)holder.StartRoutine(WaitLong());
    engine.RunFrames(2);
    for (auto _ : state) {
        engine.Frame();
        benchmark::ClobberMemory();
    }
    if (engine.GetScene().RoutineCount() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("routines ended early");
}

BENCHMARK(BareVirtualCalls);
BENCHMARK(FrameOfComponents);
BENCHMARK(FrameWithWaitingRoutines)->Arg(10)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!reporter.RunAll(argc, argv)) return 1;
    const auto ratio = [&](const char* name, const char* measured, const char* baseline,
                           const char* against, double target) {
        const auto r = reporter.Ratio(measured, baseline);
        if (!r) return;
        std::printf("ratio %-44s %5.2fx %s (target at most %.1fx): %s\n", name, *r, against, target,
                    *r <= target ? "met" : "NOT MET");
    };
    ratio("per-frame hooks of 2,000 components", "FrameOfComponents", "BareVirtualCalls",
          "the bare loop", 2);
    ratio("frame with 100,000 routines on long timers", "FrameWithWaitingRoutines/100000",
          "FrameWithWaitingRoutines/10", "the frame with 10", 1.5);
    return 0;
}
