// Scheduler jobs and the main-thread dispatcher.
#include "engine/scheduler.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Prefixes an entry with the current frame count, so an expected string such as "2 first step"
// pins both the order of the steps and the frame each one ran in.
std::string At(Engine& e, const std::string& what) {
    return std::to_string(e.GetTime().frameCount) + " " + what;
}

// held becomes part of the coroutine frame and lives as long as it does, so Counted::alive shows
// whether the frame was destroyed. e and t are references and must outlive the routine.
Routine Steps(Engine& e, Trace& t, Counted held = {}) {
    (void)held;
    t.push_back(At(e, "first step"));
    co_await WaitForSeconds{1};
    t.push_back(At(e, "after a second"));
}

class JobTest : public EngineTest {
protected:
    JobTest() { engine_.StartScene(); }
};

TEST_F(JobTest, StartRunsNothingInsideTheCallAndTheFirstStepNextFrame) {
    Job job = Job::Make(Steps(engine_, trace_));
    EXPECT_FALSE(job.IsRunning());
    engine_.Frame();
    EXPECT_THAT(Take(), IsEmpty());  // made, never started

    Job& same = job.Start();
    EXPECT_EQ(&same, &job);
    EXPECT_TRUE(job.IsRunning());
    EXPECT_THAT(Take(), IsEmpty());
    // One frame has already passed, so the first step lands in frame 2. At 60 frames a second the
    // wait ends in frame 2 + 60 = 62, within the 90 frames run here.
    engine_.RunFor(1.5);
    EXPECT_THAT(Take(), ElementsAre("2 first step", "62 after a second"));
    EXPECT_FALSE(job.IsRunning());  // cleared when the routine ended
}

TEST_F(JobTest, JobStartedDuringAFrameStillWaitsForTheNextOne) {
    auto& object = Make("Screen");
    auto& rec = Record(object, "screen");
    Job job;
    rec.onUpdate = [&] {
        if (!job) job = Job::Make(Steps(engine_, trace_)).Start();
    };
    engine_.Frame();
    EXPECT_THAT(Take(),
                ElementsAre("screen:create", "screen:enable", "screen:first", "screen:update"));
    rec.onUpdate = nullptr;
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("screen:update", "2 first step"));
}

TEST_F(JobTest, KillBeforeTheFirstStepRunsNothingAndReleasesTheRoutine) {
    Job job = Job::Make(Steps(engine_, trace_, Counted{})).Start();
    Job copy = job;
    copy.Kill();
    EXPECT_FALSE(job.IsRunning());  // copies share one job
    // The temporary Counted died with the statement that made the job, so zero means the one in
    // the coroutine frame is gone too.
    EXPECT_EQ(Counted::alive, 0);
    engine_.RunFor(2);
    EXPECT_THAT(Take(), IsEmpty());
    job.Start();  // a killed job is not restarted
    engine_.RunFrames(2);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(JobTest, KillDuringAWaitMeansNoFurtherStep) {
    Job job = Job::Make(Steps(engine_, trace_, Counted{})).Start();
    engine_.RunFrames(5);
    EXPECT_THAT(Take(), ElementsAre("1 first step"));
    job.Kill();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(Counted::alive, 0);
    engine_.RunFor(2);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(JobTest, HidingTheScreenThatStartedAJobDoesNotStopIt) {
    auto& screen = Make("Screen");
    Record(screen, "screen");
    Job job = Job::Make(Steps(engine_, trace_)).Start();
    engine_.Frame();
    screen.SetActive(false);
    Take();
    engine_.RunFor(1.1);
    EXPECT_THAT(Take(), ElementsAre("61 after a second"));
}

TEST_F(JobTest, JobThatKillsItselfMidStepIsSafe) {
    Job job;
    auto body = [](Job& self, Trace& t) -> Routine {
        co_await NextFrame{};
        // Kill returns into the running coroutine, which carries on to its next co_await and is
        // not resumed after that. The frame must therefore survive the call: t is still used on
        // the next line.
        self.Kill();
        t.push_back("killed myself");
        co_await NextFrame{};
        t.push_back("never");
    };
    // body binds job by reference before the assignment fills it. That works because no step runs
    // inside Start, so job holds the started handle by the time the routine reads it.
    job = Job::Make(body(job, trace_)).Start();
    engine_.RunFrames(4);
    EXPECT_THAT(Take(), ElementsAre("killed myself"));
    EXPECT_FALSE(job.IsRunning());
}

TEST_F(JobTest, JobsLiveOnTheDispatchersObject) {
    Job::Make(Steps(engine_, trace_)).Start();
    SceneObject* holder = scene().Find("MainThreadDispatcher");
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->IsKeptAcrossScenes());
    EXPECT_EQ(holder->GetComponent<MainThreadDispatcher>(), &MainThreadDispatcher::Instance());
}

class DispatcherTest : public EngineTest {
protected:
    DispatcherTest() { engine_.StartScene(); }
};

TEST_F(DispatcherTest, EnqueueRunsNothingAndTheNextPerFrameHookStartsAllInOrder) {
    auto& d = MainThreadDispatcher::Instance();
    engine_.Frame();  // the dispatcher's first frame
    d.Enqueue(Steps(engine_, trace_));
    auto second = [](Engine& e, Trace& t) -> Routine {
        t.push_back(At(e, "second routine"));
        co_return;
    };
    d.Enqueue(second(engine_, trace_));
    EXPECT_EQ(d.QueuedCount(), 2u);
    EXPECT_THAT(Take(), IsEmpty());
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("2 first step", "2 second routine"));
    EXPECT_EQ(d.QueuedCount(), 0u);
    engine_.RunFor(1);
    EXPECT_THAT(Take(), ElementsAre("62 after a second"));
}

TEST_F(DispatcherTest, RoutineQueuedWhileTheQueueRunsStaysForTheNextFrame) {
    auto& d = MainThreadDispatcher::Instance();
    engine_.Frame();
    auto late = [](Engine& e, Trace& t) -> Routine {
        t.push_back(At(e, "late"));
        co_return;
    };
    // A lambda coroutine reads its captures through the closure object, not from its own frame, so
    // this closure has to stay alive until the routine has used late.
    auto queuesAnother = [late](Engine& e, Trace& t, MainThreadDispatcher& disp) -> Routine {
        t.push_back(At(e, "early"));
        disp.Enqueue(late(e, t));
        co_return;
    };
    d.Enqueue(queuesAnother(engine_, trace_, d));
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("2 early"));
    // One pass over the queue takes what was there when it began. If it also took new arrivals,
    // the count would be 0 and "late" would carry frame 2.
    EXPECT_EQ(d.QueuedCount(), 1u);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("3 late"));
}

TEST_F(DispatcherTest, InstanceFindsADispatcherAlreadyInTheScene) {
    // The component must exist before the first Instance() call here, which then adopts it instead
    // of making an object of its own.
    auto& own = Make("Services").AddComponent<MainThreadDispatcher>();
    EXPECT_EQ(&MainThreadDispatcher::Instance(), &own);
    EXPECT_EQ(scene().Find("MainThreadDispatcher"), nullptr);
}

}  // namespace
}  // namespace engine::testing
