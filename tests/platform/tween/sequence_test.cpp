/*
 * Checks how a sequence lays tweens, callbacks and pauses out on one timeline and plays them as
 * the manager is stepped by hand. Tests build a sequence from manager_, then move time on with Run
 * or Update. Callbacks made by Mark add a name and a time to events_, so that vector shows the
 * order of play, while a_, b_ and c_ show the values reached. Run moves now_ before it updates, so
 * a stamp is the end of the step that ran the callback, not the exact moment inside it.
 */
#include "platform/tween/sequence.h"

#include <gtest/gtest.h>

#include "tween_fixture.h"

namespace {

using tween::Ease;
using tween_test::Num;
using tween_test::SameTimeline;

// Three values a, b, c, tweened linearly so timelines read plainly.
class Sequences : public tween_test::TweenTest {
protected:
    float a_ = 0, b_ = 0, c_ = 0;
    // The getter and setter hold v by reference, so the float must outlive the tween. The fixture
    // members do.
    tween::Tween Of(float& v, float end, float duration, const char* name) {
        return manager_.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)
            .SetEase(Ease::Linear)
            .OnComplete(Mark(std::string(name) + " done"));
    }
    std::string Abc() const { return "a=" + Num(a_) + " b=" + Num(b_) + " c=" + Num(c_); }
};

TEST_F(Sequences, JoinStartsWithTheTweenBeforeItAndAppendWaitsForEverythingSoFar) {
    tween::Sequence seq = manager_.NewSequence();
    // Here a runs from 0 to 0.5 and b from 0 to 0.25. The append waits for the longer of the two,
    // so c runs from 0.5 to 1 and the total is 1.
    seq.Append(Of(a_, 1, 0.5f, "a")).Join(Of(b_, 1, 0.25f, "b")).Append(Of(c_, 1, 0.5f, "c"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1);
    EXPECT_TRUE(SameTimeline(
        {"t=0.25 a=0.5 b=1 c=0", "t=0.5 a=1 b=1 c=0", "t=0.75 a=1 b=1 c=0.5", "t=1 a=1 b=1 c=1"},
        Run(4, 0.25f, [&] { return Abc(); })));
    // Order follows the end times, not the order of adding: b was added second but ends first.
    EXPECT_EQ(events_, (std::vector<std::string>{"b done@0.25", "a done@0.5", "c done@1"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(Sequences, CallbacksAppendedAfterTheLastTweenRunAfterItInOrder) {
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(Of(a_, 1, 0.5f, "a"))
        .AppendCallback(Mark("unblock"))
        .AppendCallback(Mark("finish"))
        .Play();
    seq.OnComplete(Mark("sequence done"));
    // The tween ends at 0.5, inside the third step of 0.2, so all four events carry the stamp 0.6
    // and their order in the vector is what tells them apart.
    Run(3, 0.2f, [] { return std::string(); });
    EXPECT_EQ(events_, (std::vector<std::string>{"a done@0.6", "unblock@0.6", "finish@0.6",
                                                 "sequence done@0.6"}));
}

TEST_F(Sequences, SequenceOfCallbacksAloneRunsThemAtItsFirstStep) {
    manager_.NewSequence().AppendCallback(Mark("unblock")).AppendCallback(Mark("finish"));
    EXPECT_TRUE(events_.empty());  // nothing runs while building
    // The sequence has no length, yet it still needs one update to run its callbacks and end.
    Run(1, 0.1f, [] { return std::string(); });
    EXPECT_EQ(events_, (std::vector<std::string>{"unblock@0.1", "finish@0.1"}));
    EXPECT_EQ(manager_.ActiveCount(), 0u);
}

TEST_F(Sequences, LaterItemsStayUntouchedUntilTheirTurnAndTakeTheirStartValueThen) {
    rect_.SetLocalPosition({0, 0, 0});
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(Of(a_, 1, 0.5f, "a"));
    seq.Append(manager_.LocalMove(rect_, {0, 100, 0}, 0.5f).SetEase(Ease::Linear));
    // Moved after the append but before the item's turn. The move must read its start at t=0.5, so
    // halfway, at 0.75, it stands between -100 and 100, at 0.
    rect_.SetLocalPosition({0, -100, 0});
    EXPECT_TRUE(SameTimeline({"t=0.25 y=-100", "t=0.5 y=-100", "t=0.75 y=0", "t=1 y=100"},
                             Run(4, 0.25f, [&] { return "y=" + Num(rect_.LocalPosition().y); })));
}

TEST_F(Sequences, IntervalsAndInsertPlaceItemsInTime) {
    tween::Sequence seq = manager_.NewSequence();
    // The interval fills 0 to 0.5 and a follows until 1. The insert puts b at 0.25 to 0.5 without
    // pushing a back.
    seq.AppendInterval(0.5f).Append(Of(a_, 1, 0.5f, "a")).Insert(0.25f, Of(b_, 1, 0.25f, "b"));
    seq.InsertCallback(0.75f, Mark("at 0.75"));
    Run(5, 0.25f, [] { return std::string(); });
    EXPECT_EQ(events_, (std::vector<std::string>{"b done@0.5", "at 0.75@0.75", "a done@1"}));
}

TEST_F(Sequences, OneLongStepPlaysEverythingInTimeOrder) {
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(Of(a_, 1, 0.5f, "a")).AppendCallback(Mark("between")).Append(Of(b_, 1, 0.5f, "b"));
    // One step of 5 seconds passes the whole timeline of 1 second. The items must still run one
    // after another, though all get the same stamp.
    Run(1, 5, [] { return std::string(); });
    EXPECT_EQ(events_, (std::vector<std::string>{"a done@5", "between@5", "b done@5"}));
    EXPECT_EQ(a_, 1);
    EXPECT_EQ(b_, 1);
}

TEST_F(Sequences, RestartLoopsPutItemsBackAtTheirStart) {
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(Of(a_, 1, 0.5f, "a")).Append(Of(b_, 1, 0.5f, "b")).SetLoops(2);
    seq.OnComplete(Mark("sequence done"));
    // As with a single tween, the moment a loop ends is the moment the next one starts: at t=1 the
    // first loop has completed (b's callback ran) and both items are back at their start values.
    std::vector<std::string> timeline = Run(2, 0.5f, [&] { return Abc(); });
    // Run carries on from now_, so these finer steps sample t=1.25 and t=1.5, inside the second
    // loop.
    for (const std::string& line : Run(2, 0.25f, [&] { return Abc(); })) timeline.push_back(line);
    for (const std::string& line : Run(1, 0.5f, [&] { return Abc(); })) timeline.push_back(line);
    EXPECT_TRUE(SameTimeline({"t=0.5 a=1 b=0 c=0", "t=1 a=0 b=0 c=0", "t=1.25 a=0.5 b=0 c=0",
                              "t=1.5 a=1 b=0 c=0", "t=2 a=1 b=1 c=0"},
                             timeline));
    // Item callbacks run again in each loop, but the sequence's own callback waits for the last
    // one.
    EXPECT_EQ(events_, (std::vector<std::string>{"a done@0.5", "b done@1", "a done@1.5", "b done@2",
                                                 "sequence done@2"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(Sequences, KillingASequenceEndsItsItemsWithoutCallbacks) {
    tween::Tween a = Of(a_, 1, 1, "a");
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(a).AppendCallback(Mark("finish"));
    manager_.Update(0.5f);
    a.Kill();  // refused: it belongs to the sequence
    EXPECT_TRUE(a.IsActive());
    seq.Kill();
    manager_.Update(1);
    EXPECT_FALSE(a.IsActive());
    // The update after the kill would have carried a_ to 1. It stays at the value reached at half
    // time.
    EXPECT_FLOAT_EQ(a_, 0.5f);
    EXPECT_TRUE(events_.empty());
}

TEST_F(Sequences, ItemWhoseTargetIsDestroyedDropsOutAndTheRestStillRuns) {
    engine::SceneObject& other = engine_.GetScene().CreateObject("Other");
    auto& image = other.AddComponent<engine::Image>();
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(manager_.Fade(image, 0, 0.5f))
        .Join(Of(a_, 1, 0.5f, "a"))
        .AppendCallback(Mark("finish"));
    manager_.Update(0.25f);
    engine_.GetScene().Destroy(other);
    // Update is called directly here, which leaves now_ alone, so it is set by hand to give the
    // marks the right stamp.
    now_ = 1;
    manager_.Update(0.75f);
    EXPECT_EQ(events_, (std::vector<std::string>{"a done@1", "finish@1"}));
}

TEST_F(Sequences, BuildingAStartedSequenceIsRefusedAndLogged) {
    engine::LogCapture log(engine_.GetLog());
    tween::Sequence seq = manager_.NewSequence();
    seq.Append(Of(a_, 1, 1, "a"));
    // This first step starts the sequence and closes it to further items.
    manager_.Update(0.1f);
    tween::Tween late = Of(b_, 1, 1, "b");
    seq.Append(late);
    EXPECT_TRUE(log.Contains("started playing"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1);
    manager_.Update(0.1f);
    EXPECT_GT(b_, 0);  // still a tween of its own
}

TEST_F(Sequences, NestedSequencePlaysAsOneItem) {
    tween::Sequence inner = manager_.NewSequence();
    inner.Append(Of(a_, 1, 0.5f, "a")).AppendCallback(Mark("inner end"));
    tween::Sequence outer = manager_.NewSequence();
    // The inner sequence takes 0.5 of the outer timeline, and its closing callback runs before b
    // begins.
    outer.Append(inner).Append(Of(b_, 1, 0.5f, "b"));
    Run(4, 0.25f, [] { return std::string(); });
    EXPECT_EQ(events_, (std::vector<std::string>{"a done@0.5", "inner end@0.5", "b done@1"}));
}

}  // namespace
