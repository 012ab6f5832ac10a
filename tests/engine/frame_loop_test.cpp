// The frame loop: its phases in order, the clocks, phase hooks, observations and resets.
#include <limits>
#include <stdexcept>

#include "engine/fresh_start.h"
#include "engine/widgets.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Tags a trace entry with the frame it is recorded in, such as "press@1". The count is read at the
// call, so a hook reports the frame that runs it, not the one it was registered in.
std::string At(Engine& e, const char* what) {
    return std::string(what) + "@" + std::to_string(e.GetTime().frameCount);
}

using FrameLoop = EngineTest;

TEST_F(FrameLoop, OneFrameRunsItsPhasesInOrderAfterAdvancingTheClock) {
    auto& object = Make("Widget");
    auto& rect = object.AddComponent<LayoutRect>();
    rect.anchoredPosition = {100, 100};
    object.AddComponent<Image>();
    object.AddComponent<Button>()
        .onClick.AddListener([&] { trace_.push_back(At(engine_, "press")); })
        .Detach();
    auto& rec = Record(object, "w");
    // HookRecorder pushes its own "w:first" before it runs the action, so writing to back()
    // replaces that entry instead of adding a second one.
    rec.onFirstFrame = [&] { trace_.back() = At(engine_, "first"); };
    rec.onUpdate = [&] { trace_.back() = At(engine_, "update"); };
    // The three hooks are registered in the reverse of the order expected below, so only the
    // phase, not the registration, can put them right.
    engine_.AddPhaseHook(Phase::Render, [&] { trace_.push_back(At(engine_, "render")); });
    engine_.AddPhaseHook(Phase::Tweens, [&] { trace_.push_back(At(engine_, "tweens")); });
    engine_.AddPhaseHook(Phase::AfterRoutines,
                         [&] { trace_.push_back(At(engine_, "after routines")); });
    engine_.StartScene();
    // The engine and the trace come in as parameters because a coroutine keeps its parameters in
    // its own frame, while captures would stay in the lambda object.
    auto routine = [](Engine& e, Trace& t) -> Routine {
        co_await NextFrame{};
        t.push_back(At(e, "routine"));
        co_await WaitForEndOfFrame{};
        t.push_back(At(e, "end of frame"));
    };
    rec.StartRoutine(routine(engine_, trace_));
    engine_.MainThreadQueue().Post([&] { trace_.push_back(At(engine_, "queue")); });
    engine_.GetInput().QueuePress({100, 100});
    // Drops what setup recorded, such as the create and enable hooks, so the trace below holds
    // frame 1 alone.
    Take();

    engine_.Frame();
    // Even the queue, which runs first, reports frame 1: the count has already moved on from 0.
    // The routine appears twice, since its second wait resumes after Render within the same frame.
    EXPECT_THAT(Take(), ElementsAre("queue@1", "press@1", "first@1", "update@1", "routine@1",
                                    "after routines@1", "tweens@1", "render@1", "end of frame@1"));
}

TEST_F(FrameLoop, SimulatedClockTakesFixedStepsWithoutDrift) {
    EngineOptions options;
    options.fixedStep = 0.02f;
    Engine engine(options);
    engine.RunFrames(50'000);
    EXPECT_FLOAT_EQ(engine.GetTime().deltaTime, 0.02f);
    EXPECT_EQ(engine.GetTime().frameCount, 50'000);
    // 50,000 steps of 0.02 s make 1000 s. The float nearest 0.02 is off by about 4.5e-10, which
    // adds up to only some 2e-5 s, well inside the tolerance.
    EXPECT_NEAR(engine.GetTime().time, 1000.0, 1e-3);  // a running sum of floats would drift

    engine_.RunFor(1.0);  // the default step, 1/60 s
    // Exactly 60 frames, then 30 more: rounding in the step must not cost or add a frame.
    EXPECT_EQ(engine_.GetTime().frameCount, 60);
    engine_.RunFor(0.5);
    EXPECT_EQ(engine_.GetTime().frameCount, 90);
}

TEST(FrameLoopBadStep, AStepThatCannotAdvanceTimeFallsBackToTheDefault) {
    // NaN needs its own case because every ordered comparison with it is false, so a plain "step
    // <= 0" check would let it through.
    for (const float step : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()}) {
        EngineOptions options;
        options.fixedStep = step;
        Engine engine(options);
        engine.RunFor(1.0);  // would never end with this step
        EXPECT_EQ(engine.GetTime().frameCount, 60) << "step " << step;
    }
}

TEST_F(FrameLoop, InjectedWallClockFollowsSimulatedTime) {
    EngineOptions options;
    // One minute before the end of a leap day, so the 90 s run crosses midnight into 1 March.
    options.wallClockStart = std::chrono::sys_days{std::chrono::year{2024} / 2 / 29} + 23h + 59min;
    Engine engine(options);
    EXPECT_EQ(engine.WallClockNow(), options.wallClockStart);
    engine.RunFor(90);
    EXPECT_NEAR(
        std::chrono::duration<double>(engine.WallClockNow() - options.wallClockStart).count(), 90.0,
        1e-3);
}

TEST(FrameLoopRealClock, DeltaIsTheRealTimeBetweenFramesCappedAfterAStall) {
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    EngineOptions options;
    options.simulated = false;
    // The engine reads now by reference, so now is declared first and outlives it. The first delta
    // of 10 ms counts from the reading at construction.
    options.monotonicClock = [&now] { return now; };
    options.wallClockStart = std::chrono::sys_days{std::chrono::year{2030} / 1 / 1};
    Engine engine(options);
    std::vector<float> deltas;
    for (auto step : {10ms, 30ms, 2000ms, 16ms}) {
        now += step;
        engine.Frame();
        deltas.push_back(engine.GetTime().deltaTime);
    }
    EXPECT_THAT(deltas, ElementsAre(::testing::FloatNear(0.010f, 1e-6f),
                                    ::testing::FloatNear(0.030f, 1e-6f), ::testing::FloatEq(0.25f),
                                    ::testing::FloatNear(0.016f, 1e-6f)));
    // 0.010 + 0.030 + 0.25 + 0.016 = 0.306: engine time adds up the capped deltas, so the 2 s
    // stall counts for 0.25 s.
    EXPECT_NEAR(engine.GetTime().time, 0.306, 1e-5);
    // The wall clock is not capped: it keeps the real elapsed time.
    EXPECT_EQ(engine.WallClockNow(), options.wallClockStart + 2056ms);
}

TEST_F(FrameLoop, ThrowingPhaseHookIsLoggedAndTheFrameGoesOn) {
    // Tweens comes before Render, so the "render" entry shows that the throw did not end the
    // frame.
    engine_.AddPhaseHook(Phase::Tweens, [] { throw std::runtime_error("tween broke"); });
    engine_.AddPhaseHook(Phase::Render, [&] { trace_.push_back("render"); });
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("render"));
    ASSERT_EQ(capture_.Lines().size(), 1u);
    EXPECT_EQ(capture_.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(capture_.Lines()[0].text, "tweens hook: tween broke");
}

TEST_F(FrameLoop, PhaseHookRemovedDuringItsPhaseNoLongerRuns) {
    int later = 0;
    // Declared before the first hook, which captures it by reference, and filled in once the
    // second hook has its id.
    int laterId = 0;
    const int first =
        engine_.AddPhaseHook(Phase::Render, [&] { engine_.RemovePhaseHook(laterId); });
    laterId = engine_.AddPhaseHook(Phase::Render, [&] { ++later; });
    // In the second frame the first hook removes the same id again, which must do nothing.
    engine_.RunFrames(2);
    EXPECT_EQ(later, 0);
    engine_.RemovePhaseHook(first);
    engine_.RunFrames(1);
}

TEST_F(FrameLoop, OpenUrlIsObservedWithTheTimeAndHandedToTheOpener) {
    std::vector<Observation> seen;
    std::string opened;
    engine_.AddObserver([&](const Observation& o) { seen.push_back(o); });
    engine_.urlOpener = [&](const std::string& url) { opened = url; };
    engine_.RunFrames(30);
    engine_.OpenUrl("https://example.org/page");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "open-url");
    EXPECT_EQ(seen[0].detail, "https://example.org/page");
    // 30 frames of 1/60 s put the call at 0.5 s.
    EXPECT_DOUBLE_EQ(seen[0].time, 0.5);
    EXPECT_EQ(opened, "https://example.org/page");
}

TEST(EngineReset, RegisteredResetsRunOnceAtTheNextEngineDestruction) {
    int resets = 0;
    {
        Engine engine{EngineOptions{}};
        Engine::OnReset([&] { ++resets; });
        EXPECT_EQ(resets, 0);
    }
    EXPECT_EQ(resets, 1);
    { Engine again{EngineOptions{}}; }
    EXPECT_EQ(resets, 1);
}

// Declared class state starts afresh at every engine's end, after the one-time steps of the work
// bound to that engine; a step that throws is logged and the rest still run; a declaration that is
// gone is no longer run.
TEST(EngineReset, DeclaredStateStartsAfreshAtEveryEngineEndAfterTheOneTimeSteps) {
    std::vector<std::string> steps;
    std::vector<LogLine> logged;
    // Held by pointer so that the declaration can be ended in the middle of the test.
    auto broken = std::make_unique<FreshStart>(
        "Broken", [](Engine&) { throw std::runtime_error("state would not reset"); });
    const FreshStart counted("Counted", [&](Engine& e) {
        // The differing frame counts tell the two engine ends apart, and show that the clock can
        // still be read during the reset.
        steps.push_back("fresh " + std::to_string(e.GetTime().frameCount));
    });
    for (int frames = 1; frames <= 2; ++frames) {
        Engine engine{EngineOptions{}};
        engine.GetLog().AddSink([&](const LogLine& line) { logged.push_back(line); });
        engine.RunFrames(frames);
        Engine::OnReset([&] { steps.push_back("one-time"); });
        // Gone before the second engine ends, so only the first end logs the failure.
        if (frames == 2) broken.reset();
    }
    EXPECT_THAT(steps, ElementsAre("one-time", "fresh 1", "one-time", "fresh 2"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, "reset Broken: state would not reset");
    EXPECT_THAT(FreshStart::Names(), ::testing::Contains("Counted"));
    EXPECT_THAT(FreshStart::Names(), ::testing::Not(::testing::Contains("Broken")));
}

TEST_F(FrameLoop, CrossThreadQueueRunsInOrderAndLeavesActionsPostedWhileDrainingForNextFrame) {
    auto& queue = engine_.MainThreadQueue();
    queue.Post([&] {
        trace_.push_back(At(engine_, "a"));
        queue.Post([&] { trace_.push_back(At(engine_, "posted while draining")); });
    });
    queue.Post([] { throw std::runtime_error("action broke"); });
    queue.Post([&] { trace_.push_back(At(engine_, "b")); });
    EXPECT_EQ(queue.Pending(), 3u);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a@1", "b@1"));
    EXPECT_TRUE(capture_.Contains("cross-thread action: action broke"));
    // Three actions were drained and the first of them posted one more, which waits for frame 2.
    EXPECT_EQ(queue.Pending(), 1u);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("posted while draining@2"));
}

}  // namespace
}  // namespace engine::testing
