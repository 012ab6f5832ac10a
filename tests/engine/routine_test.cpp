// Routines on their own, and routines that components start for themselves.
#include <algorithm>
#include <stdexcept>

#include "engine/routine.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Passes through each kind of wait once and leaves a mark after each, so the trace shows how far a
// step got. Three waits make four steps.
Routine Waits(Trace& t) {
    t.push_back("start");
    co_await WaitForSeconds{0.5f};
    t.push_back("after seconds");
    co_await WaitForEndOfFrame{};
    t.push_back("after end of frame");
    co_await NextFrame{};
    t.push_back("end");
}

TEST(Routine, EachStepStopsAtAWaitAndReportsIt) {
    Trace t;
    Routine r = Waits(t);
    EXPECT_THAT(t, IsEmpty());  // nothing runs before the first step
    EXPECT_EQ(r.CurrentWait(), WaitKind::None);
    // Step returns true while the routine is suspended at a wait. It does not look at the clock:
    // the next call resumes past the half second at once, since keeping time is left to whoever
    // does the stepping.
    EXPECT_TRUE(r.Step());
    EXPECT_EQ(r.CurrentWait(), WaitKind::Seconds);
    EXPECT_FLOAT_EQ(r.CurrentWaitSeconds(), 0.5f);
    EXPECT_TRUE(r.Step());
    EXPECT_EQ(r.CurrentWait(), WaitKind::EndOfFrame);
    EXPECT_TRUE(r.Step());
    EXPECT_EQ(r.CurrentWait(), WaitKind::NextFrame);
    // The last step runs to the end of the body, so it returns false although it still pushed
    // "end".
    EXPECT_FALSE(r.Step());
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(r.Step());  // stepping a finished routine is harmless
    EXPECT_THAT(t, ElementsAre("start", "after seconds", "after end of frame", "end"));
}

// With wait false the body never suspends, yet it is still a coroutine because co_await appears in
// it.
Routine Child(Trace& t, bool wait) {
    t.push_back("child start");
    if (wait) co_await NextFrame{};
    t.push_back("child end");
}

Routine Parent(Trace& t, bool wait) {
    t.push_back("parent start");
    // The parent is suspended here until the child has ended, however many steps the child takes.
    co_await Child(t, wait);
    t.push_back("parent resumed");
    co_await NextFrame{};
    t.push_back("parent end");
}

TEST(Routine, AwaitedChildRunsItsFirstStepWithinTheParentsStep) {
    Trace t;
    Routine r = Parent(t, true);
    EXPECT_TRUE(r.Step());
    EXPECT_THAT(t, ElementsAre("parent start", "child start"));
    // The outer routine reports the wait of the innermost one that is suspended.
    EXPECT_EQ(r.CurrentWait(), WaitKind::NextFrame);
    t.clear();
    EXPECT_TRUE(r.Step());  // the child ends and the parent goes on in the same step
    EXPECT_THAT(t, ElementsAre("child end", "parent resumed"));
    EXPECT_FALSE(r.Step());
}

TEST(Routine, ChildWithoutWaitsFinishesInsideTheParentsFirstStep) {
    Trace t;
    Routine r = Parent(t, false);
    // True because of the parent's own NextFrame; the child added no stop of its own.
    EXPECT_TRUE(r.Step());
    EXPECT_THAT(t, ElementsAre("parent start", "child start", "child end", "parent resumed"));
}

// Nests depth + 1 routines, of which only the innermost waits. Each level leaves its mark after
// its child has ended, so the marks come out from the bottom up.
Routine Deep(int depth, Trace& t) {
    if (depth == 0) {
        co_await NextFrame{};
        t.push_back("bottom");
        co_return;
    }
    co_await Deep(depth - 1, t);
    t.push_back("level " + std::to_string(depth));
}

TEST(Routine, DeepNestingUnwindsInOrder) {
    Trace t;
    Routine r = Deep(3, t);
    // One step descends through levels 3, 2 and 1 to the wait at depth 0; the next unwinds all of
    // them without another stop.
    EXPECT_TRUE(r.Step());
    EXPECT_FALSE(r.Step());
    EXPECT_THAT(t, ElementsAre("bottom", "level 1", "level 2", "level 3"));
}

Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("inner failure");
}

Routine CallsThrows(Trace& t) {
    co_await Throws();
    t.push_back("not reached");
}

TEST(Routine, ExceptionFromANestedRoutineSurfacesFromStep) {
    Trace t;
    Routine r = CallsThrows(t);
    // This step ends at the wait inside Throws, so the throw comes in the second one.
    EXPECT_TRUE(r.Step());
    // EXPECT_THROW checks only the type. The inner try checks the message, then rethrows so that
    // the type is checked as well.
    EXPECT_THROW(
        {
            try {
                r.Step();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "inner failure");
                throw;
            }
        },
        std::runtime_error);
    // The exception ends the outer routine too, and its code after the co_await does not run.
    EXPECT_TRUE(r.Done());
    EXPECT_THAT(t, IsEmpty());
}

Routine HoldsChild() {
    Counted local;
    co_await NextFrame{};
}

// The parameter lives in the coroutine's frame from the call on, but local exists only once the
// first step has run. The count of live objects therefore shows how far the routine got.
Routine Holds(Counted c) {
    (void)c;
    Counted local;
    co_await NextFrame{};
    co_await HoldsChild();
}

TEST(Routine, DestroyingARoutineReleasesWhatItHolds) {
    // The count is static and shared between tests, so a leftover from elsewhere would spoil the
    // numbers below.
    ASSERT_EQ(Counted::alive, 0);
    {
        Routine never = Holds(Counted{});
        EXPECT_EQ(Counted::alive, 1);  // the captured argument
    }
    EXPECT_EQ(Counted::alive, 0);  // destroyed without ever running
    {
        Routine r = Holds(Counted{});
        r.Step();
        // The argument and the local; the child's local makes it three after the next step.
        EXPECT_EQ(Counted::alive, 2);
        r.Step();  // suspended inside the child
        EXPECT_EQ(Counted::alive, 3);
        // The move hands over the frame itself, so nothing in it is copied or released and the
        // source is left empty.
        Routine moved = std::move(r);
        EXPECT_FALSE(r);
        EXPECT_EQ(Counted::alive, 3);
    }
    EXPECT_EQ(Counted::alive, 0);  // the child's frame went with the parent's
}

// ---- routines a component starts for itself ----------------------------------------------------

class RoutineOnObject : public EngineTest {
protected:
    // The owner's hooks go to a trace of their own, which leaves trace_ to what the routines and
    // phase hooks push.
    RoutineOnObject()
        : object_(Make("Owner")), owner_(object_.AddComponent<HookRecorder>(ownerTrace_, "o")) {
        engine_.StartScene();
    }
    // The owner's disable and destroy hooks write to ownerTrace_, which is gone once this class's
    // members are destroyed. Everything must be destroyed here, before the base class is torn
    // down.
    ~RoutineOnObject() override { DestroyAll(); }
    Trace ownerTrace_;
    SceneObject& object_;
    HookRecorder& owner_;
};

// Prefixes the mark with the current frame count, so that expectations pin down the frame as well
// as the order.
std::string At(Engine& e, const char* what) {
    return std::to_string(e.GetTime().frameCount) + " " + what;
}

TEST_F(RoutineOnObject, FirstStepRunsInsideStartAndWaitsResumeOnTime) {
    int stepped = 0;
    // Everything is passed as parameters, which are stored in the coroutine's frame; captures
    // would stay in the lambda object instead.
    auto routine = [](Engine& e, Trace& t, int& n) -> Routine {
        ++n;
        t.push_back(At(e, "start"));
        co_await WaitForSeconds{0.5f};
        t.push_back(At(e, "seconds"));
        co_await NextFrame{};
        t.push_back(At(e, "next frame"));
        co_await WaitForEndOfFrame{};
        t.push_back(At(e, "end of frame"));
    };
    // Marks the render phase of each frame, to show which side of it a resumed routine falls on.
    engine_.AddPhaseHook(Phase::Render, [&] { trace_.push_back(At(engine_, "render")); });
    RoutineHandle h = owner_.StartRoutine(routine(engine_, trace_, stepped));
    // The first step ran inside StartRoutine, before any frame, hence "0 start" below.
    EXPECT_EQ(stepped, 1);
    EXPECT_TRUE(h.IsRunning());
    EXPECT_THAT(Take(), ElementsAre("0 start"));
    engine_.RunFrames(29);          // 29/60 s: not yet
    EXPECT_EQ(Take().size(), 29u);  // render hooks only
    engine_.RunFrames(3);
    // Half a second at 60 frames a second is frame 30; one frame later the next-frame wait, and
    // the end-of-frame wait after that frame's render hooks.
    EXPECT_THAT(Take(), ElementsAre("30 seconds", "30 render", "31 next frame", "31 render",
                                    "31 end of frame", "32 render"));
    EXPECT_FALSE(h.IsRunning());
    // A finished routine is also dropped from the scene's list.
    EXPECT_EQ(scene().RoutineCount(), 0u);
}

// Has no end of its own. The held object lives in the frame, so the count falls to zero exactly
// when the frame is released.
Routine Forever(Trace& t, Counted held) {
    (void)held;
    for (;;) {
        t.push_back("tick");
        co_await NextFrame{};
    }
}

TEST_F(RoutineOnObject, DeactivationStopsTheRoutineAndReleasesItsLocals) {
    RoutineHandle h = owner_.StartRoutine(Forever(trace_, Counted{}));
    EXPECT_EQ(Counted::alive, 1);
    engine_.RunFrames(2);
    object_.SetActive(false);
    // The routine is stopped and its frame freed inside SetActive, without waiting for a frame.
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Counted::alive, 0);
    object_.SetActive(true);  // not restarted
    engine_.RunFrames(2);
    Trace t = Take();
    // One tick from StartRoutine and one from each of the first two frames; the two after
    // reactivation add none.
    EXPECT_EQ(std::count(t.begin(), t.end(), "tick"), 3);
}

TEST_F(RoutineOnObject, DestroyingTheComponentStopsItsRoutines) {
    owner_.StartRoutine(Forever(trace_, Counted{}));
    scene().Destroy(owner_);
    EXPECT_EQ(Counted::alive, 0);
    // No step may reach the released routine afterwards.
    engine_.RunFrames(2);
}

TEST_F(RoutineOnObject, DisablingTheComponentAloneDoesNotStopIt) {
    RoutineHandle h = owner_.StartRoutine(Forever(trace_, Counted{}));
    // Unlike deactivating the object, this leaves the routine running, so it has to be stopped by
    // its handle.
    owner_.SetEnabled(false);
    engine_.Frame();
    EXPECT_TRUE(h.IsRunning());
    h.Stop();
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RoutineOnObject, RoutineThatStopsItselfOrDestroysItsOwnerMidStepIsSafe) {
    RoutineHandle self;
    auto stopper = [](RoutineHandle& h, Trace& t) -> Routine {
        co_await NextFrame{};
        h.Stop();  // its frame must outlive this step
        t.push_back("after stop");
        co_await NextFrame{};
        t.push_back("never");
    };
    // The routine refers to self, which is assigned only when StartRoutine returns. That works
    // because the first step stops at the wait before using the handle.
    self = owner_.StartRoutine(stopper(self, trace_));
    auto destroyer = [](Scene& s, SceneObject& o, Counted held) -> Routine {
        (void)held;
        co_await NextFrame{};
        s.Destroy(o);
        co_await NextFrame{};
    };
    // The held object shows that this frame is released as well, although its owner is destroyed
    // from within its step.
    owner_.StartRoutine(destroyer(scene(), object_, Counted{}));
    engine_.RunFrames(3);
    EXPECT_THAT(Take(), ElementsAre("after stop"));
    // Guards the iterator arithmetic below. Only the last two entries matter; the earlier ones are
    // the owner's ordinary hooks.
    ASSERT_GE(ownerTrace_.size(), 2u);
    EXPECT_EQ(Trace(ownerTrace_.end() - 2, ownerTrace_.end()), (Trace{"o:disable", "o:destroy"}));
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RoutineOnObject, StartOnAnInactiveObjectRunsNothing) {
    object_.SetActive(false);
    Take();
    RoutineHandle h = owner_.StartRoutine(Forever(trace_, Counted{}));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_THAT(Take(), IsEmpty());
    // The refused routine is released at once, together with its argument.
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_TRUE(capture_.Contains("routine not started"));
}

TEST_F(RoutineOnObject, ExceptionInAStepIsLoggedAndEndsTheRoutine) {
    RoutineHandle h = owner_.StartRoutine(Throws());
    // StartRoutine ran up to the wait, so the throw happens in this frame and must not leave
    // Frame.
    engine_.Frame();
    EXPECT_FALSE(h.IsRunning());
    const auto lines = capture_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].text, "routine of Owner (engine::testing::HookRecorder): inner failure");
}

TEST_F(RoutineOnObject, ZeroSecondWaitsTakeAFrameEach) {
    auto spin = [](Trace& t, Engine& e) -> Routine {
        for (int i = 0; i < 3; ++i) {
            // A wait of zero still suspends until the next frame, so a loop over it cannot hold up
            // the frame.
            co_await WaitForSeconds{0};
            t.push_back(At(e, "spin"));
        }
    };
    owner_.StartRoutine(spin(trace_, engine_));
    // Three turns use frames 1 to 3; the fourth shows that nothing is left to run.
    engine_.RunFrames(4);
    EXPECT_THAT(Take(), ElementsAre("1 spin", "2 spin", "3 spin"));
}

}  // namespace
}  // namespace engine::testing
