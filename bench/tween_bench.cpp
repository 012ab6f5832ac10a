// 10,000 running tweens against a bare loop that computes the same eased interpolations and
// writes them to the same targets. Target: the manager costs at most 3x the bare loop.
// Prints "ratio" lines after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_manager.h"

namespace {

constexpr int kTweens = 10000;
// One frame at 60 per second, so a tween of length 1.0 wraps after about 60 updates.
constexpr float kDt = 1.0f / 60.0f;

// Endless loops of different lengths, so nothing completes while measuring and every tween
// keeps doing the full per-frame work.
float DurationOf(int i) { return 1.0f + static_cast<float>(i % 97) * 0.03f; }

// What the two move benchmarks write to: kTweens rects under one root object. They belong to the
// engine's scene and `rects` only points at them, so the pointers are good for as long as this
// Scene lives.
struct Scene {
    engine::Engine engine{engine::EngineOptions{}};
    std::vector<engine::LayoutRect*> rects;
    Scene() {
        auto& root = engine.GetScene().CreateObject("Root");
        rects.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i)
            rects.push_back(
                &engine.GetScene().CreateObject("R", &root).AddComponent<engine::LayoutRect>());
    }
};

void BareLoop(benchmark::State& state) {
    Scene scene;
    struct Item {
        engine::Vec3 from, to;
        // A double, because it grows for the whole run: a float sum would round the small kDt
        // steps more and more coarsely.
        double elapsed;
        float duration;
    };
    std::vector<Item> items;
    for (int i = 0; i < kTweens; ++i)
        items.push_back({{0, 0, 0}, {100, float(i), 0}, 0, DurationOf(i)});
    for (auto _ : state) {
        for (int i = 0; i < kTweens; ++i) {
            Item& it = items[static_cast<std::size_t>(i)];
            it.elapsed += kDt;
            const double d = it.duration;
            // Whole loops finished so far. Taking them off leaves the position inside the current
            // loop: elapsed 2.5 with duration 1.0 gives loop 2 and an eased input of 0.5.
            const double loop = std::floor(it.elapsed / d);
            const float e = tween::Evaluate(tween::Ease::OutQuad,
                                            static_cast<float>((it.elapsed - loop * d) / d));
            scene.rects[static_cast<std::size_t>(i)]->SetLocalPosition(it.from +
                                                                       (it.to - it.from) * e);
        }
        // Makes the compiler treat the written positions as read, so it cannot drop the stores of
        // a frame.
        benchmark::ClobberMemory();
    }
    // One iteration is one frame of all tweens, so the items rate counts single tween updates.
    state.SetItemsProcessed(state.iterations() * kTweens);
}

void ManagerLocalMove(benchmark::State& state) {
    // Declared before the manager, so it is destroyed after it and the tweens never outlive the
    // rects they move.
    Scene scene;
    tween::TweenManager manager;
    for (int i = 0; i < kTweens; ++i)
        manager
            .LocalMove(*scene.rects[static_cast<std::size_t>(i)], {100, float(i), 0}, DurationOf(i))
            .SetLoops(-1);
    manager.Update(kDt);  // first steps: start values taken
    for (auto _ : state) {
        manager.Update(kDt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

// The same wrapping and easing as BareLoop, but stored straight into a vector, so no layout setter
// hides the cost of the arithmetic.
void BareFloats(benchmark::State& state) {
    std::vector<float> values(kTweens), durations(kTweens);
    std::vector<double> elapsed(kTweens);
    for (int i = 0; i < kTweens; ++i) durations[static_cast<std::size_t>(i)] = DurationOf(i);
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            elapsed[i] += kDt;
            const double d = durations[i];
            const double loop = std::floor(elapsed[i] / d);
            // The values run from 0 to 10, so the interpolation shrinks to one product: halfway
            // through a loop OutQuad gives 0.75 and the value is 7.5.
            values[i] = 10 * tween::Evaluate(tween::Ease::OutQuad,
                                             static_cast<float>((elapsed[i] - loop * d) / d));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

void ManagerFloats(benchmark::State& state) {
    // Sized once and never resized, since every tween's getter and setter keep a pointer to their
    // element.
    std::vector<float> values(kTweens);
    tween::TweenManager manager;
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        manager.To([v] { return *v; }, [v](float x) { *v = x; }, 10, DurationOf(i)).SetLoops(-1);
    }
    // An untimed first step, as in ManagerLocalMove; the start values it takes are all 0, which
    // matches BareFloats.
    manager.Update(kDt);
    for (auto _ : state) {
        manager.Update(kDt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

BENCHMARK(BareLoop);
BENCHMARK(ManagerLocalMove);
BENCHMARK(BareFloats);
BENCHMARK(ManagerFloats);

}  // namespace

// Only a failed RunAll gives exit code 1. A missed target is printed but still ends with 0.
int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!reporter.RunAll(argc, argv)) return 1;
    const auto ratio = [&](const char* name, const char* tweens, const char* bare, double target) {
        const auto r = reporter.Ratio(tweens, bare);
        if (!r) return;
        // A target of 0 means there is no limit to judge. With a target of 3, a ratio of 2.9
        // prints "met" and 3.1 prints "NOT MET".
        if (target > 0)
            std::printf("ratio %-28s %5.2fx the bare loop (target at most %.0fx): %s\n", name, *r,
                        target, *r <= target ? "met" : "NOT MET");
        else
            std::printf("ratio %-28s %5.2fx the bare loop (for information)\n", name, *r);
    };
    ratio("10,000 local-move tweens", "ManagerLocalMove", "BareLoop", 3);
    ratio("10,000 value tweens (setters)", "ManagerFloats", "BareFloats", 0);
    return 0;
}
