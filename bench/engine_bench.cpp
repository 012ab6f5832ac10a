// The frame loop's own cost, each against a baseline in the same run:
// - per-frame hooks of 2,000 components against a bare loop of the same virtual calls on the
//   same components (target: at most 2x);
// - a frame while 100,000 routines wait on long timers against one while 10 wait (target: at
//   most 1.5x: waiting must not cost per frame).
// Prints "ratio" lines after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// Keeps the time per iteration of each benchmark so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One run, or the median when repeated (--benchmark_repetitions).
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            if (r.run_type == Run::RT_Iteration && !medians.contains(r.run_name.str()))
                perIteration[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                perIteration[r.run_name.str()] = r.GetAdjustedRealTime();
                medians.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ratio = [&](const char* name, const char* measured, const char* baseline, const char* against,
                           double target) {
        auto m = reporter.perIteration.find(measured), b = reporter.perIteration.find(baseline);
        if (m == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0) return;
        const double r = m->second / b->second;
        std::printf("ratio %-44s %5.2fx %s (target at most %.1fx): %s\n", name, r, against, target,
                    r <= target ? "met" : "NOT MET");
    };
    ratio("per-frame hooks of 2,000 components", "FrameOfComponents", "BareVirtualCalls", "the bare loop", 2);
    ratio("frame with 100,000 routines on long timers", "FrameWithWaitingRoutines/100000",
          "FrameWithWaitingRoutines/10", "the frame with 10", 1.5);
    return 0;
}
