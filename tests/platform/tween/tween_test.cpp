/*
 * Checks single tweens: start and end values, looping, killing, pausing, and what happens when a
 * target or a setter fails. Most tests make a tween on the fixture's manager_, step it with Run or
 * Update, and compare sampled text timelines or the events recorded by Mark. A tween is used
 * through a handle, which can outlive it, so several tests ask a handle about a tween that has
 * ended. The last test leaves manager_ aside and lets engine frames drive the tween.
 */
#include "platform/tween/tween_manager.h"

#include <gtest/gtest.h>

#include "platform/tween/shortcuts.h"
#include "tween_fixture.h"

namespace {

using tween::Ease;
using tween::LoopType;
using tween_test::Num;
using tween_test::SameTimeline;

class Tweens : public tween_test::TweenTest {
protected:
    std::string Pos() const { return "y=" + Num(rect_.LocalPosition().y); }
    std::string Rot() const { return "r=" + Num(rect_.rotation); }
    float value_ = 0;
    // Sets no ease, so a test that expects even steps must add Linear itself.
    tween::Tween Value(float end, float duration) {
        return manager_.To([this] { return value_; }, [this](float v) { value_ = v; }, end,
                           duration);
    }
    std::string Val() const { return "v=" + Num(value_); }
};

TEST_F(Tweens, LocalMoveUsesTheDefaultEaseAndTakesItsStartValueAtTheFirstStep) {
    rect_.SetLocalPosition({0, 50, 0});
    tween::Tween move = manager_.LocalMove(rect_, {0, 0, 0}, 0.5f);
    rect_.SetLocalPosition({0, -100, 0});  // before the first step: this is where it starts
    // With OutQuad a quarter of the time covers 1 - 0.75 * 0.75 = 0.4375 of the way, so y goes
    // from -100 to -56.25. The fifth sample lies past the end and shows that the value holds.
    EXPECT_TRUE(SameTimeline(
        {"t=0.125 y=-56.25", "t=0.25 y=-25", "t=0.375 y=-6.25", "t=0.5 y=0", "t=0.625 y=0"},
        Run(5, 0.125f, [&] { return Pos(); })));
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(rect_.LocalPosition().x, 0);
}

TEST_F(Tweens, MoveDoesNotSnapToWholeUnits) {
    rect_.SetLocalPosition({0, 0, 0});
    manager_.LocalMove(rect_, {1, 1, 0}, 1).SetEase(Ease::Linear);
    manager_.Update(0.25f);
    EXPECT_FLOAT_EQ(rect_.LocalPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(rect_.LocalPosition().y, 0.25f);
}

TEST_F(Tweens, FadeChangesOnlyTheAlpha) {
    image_.color = {0.2f, 0.4f, 0.6f, 0.5f};
    manager_.Fade(image_, 1, 1).SetEase(Ease::Linear);
    manager_.Update(0.5f);
    EXPECT_EQ(image_.color.r, 0.2f);
    EXPECT_EQ(image_.color.g, 0.4f);
    EXPECT_EQ(image_.color.b, 0.6f);
    // Halfway from the alpha set above, 0.5, to 1.
    EXPECT_FLOAT_EQ(image_.color.a, 0.75f);
    manager_.Update(0.5f);
    EXPECT_FLOAT_EQ(image_.color.a, 1);
}

TEST_F(Tweens, RelativeRotationByMinus360TurnsAFullTurnAndRestartsEachLoop) {
    rect_.rotation = 10;
    tween::Tween spin = manager_.LocalRotate(rect_, -360, 2)
                            .SetRelative()
                            .SetEase(Ease::Linear)
                            .SetLoops(-1, LoopType::Restart);
    // Relative makes the end 10 - 360 = -350, a turn of 90 per half second. At t=2 the angle reads
    // 10 and not -350, because the end of a loop is already the start of the next.
    EXPECT_TRUE(SameTimeline(
        {"t=0.5 r=-80", "t=1 r=-170", "t=1.5 r=-260", "t=2 r=10", "t=2.5 r=-80", "t=3 r=-170"},
        Run(6, 0.5f, [&] { return Rot(); })));
    EXPECT_TRUE(spin.IsActive());
    // At t=3 one loop of 2 seconds is complete and the second is half done.
    EXPECT_EQ(spin.CompletedLoops(), 1);
}

TEST_F(Tweens, IncrementalLoopsKeepTurningAndStayPreciseOverManyTurns) {
    rect_.rotation = 0;
    manager_.LocalRotate(rect_, -90, 1)
        .SetRelative()
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
    EXPECT_TRUE(
        SameTimeline({"t=0.5 r=-45", "t=1 r=-90", "t=1.5 r=-135", "t=2 r=-180", "t=2.5 r=-225"},
                     Run(5, 0.5f, [&] { return Rot(); })));
    // A long spin: the angle stays within a turn of the start instead of growing without bound.
    for (int i = 0; i < 200000; ++i) manager_.Update(0.5f);
    EXPECT_GT(rect_.rotation, -720);
    // The 5 steps above and these 200000 each turn by -45. Adding the whole turn back must leave a
    // multiple of 360, with a small allowance for float rounding.
    EXPECT_NEAR(std::fmod(static_cast<double>(rect_.rotation) + 45.0 * 200005, 360.0), 0, 1e-2);
}

// The last loop differs from the ones before it: Restart shows 0 at t=1 but rests at 1 when it
// ends at t=2. Yoyo ends back at 0, and Incremental adds its distance twice and ends at 2.
TEST_F(Tweens, CountedLoopsRestartOrYoyoThenCompleteOnce) {
    struct Case {
        LoopType type;
        std::vector<std::string> timeline;
    } cases[] = {
        {LoopType::Restart, {"t=0.5 v=0.5", "t=1 v=0", "t=1.5 v=0.5", "t=2 v=1", "t=2.5 v=1"}},
        {LoopType::Yoyo, {"t=0.5 v=0.5", "t=1 v=1", "t=1.5 v=0.5", "t=2 v=0", "t=2.5 v=0"}},
        {LoopType::Incremental, {"t=0.5 v=0.5", "t=1 v=1", "t=1.5 v=1.5", "t=2 v=2", "t=2.5 v=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The cases share one fixture, so value, clock and events go back to zero. Without this
        // the second case would label its first sample t=3.
        value_ = 0;
        now_ = 0;
        events_.clear();
        Value(1, 1).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete(Mark("done"));
        EXPECT_TRUE(SameTimeline(c.timeline, Run(5, 0.5f, [&] { return Val(); })));
        EXPECT_EQ(events_, std::vector<std::string>{"done@2"});
    }
}

TEST_F(Tweens, KillWithoutCompletingLeavesTheValueAndRunsNoCallback) {
    tween::Tween t = Value(1, 1).SetEase(Ease::Linear).OnComplete(Mark("done"));
    manager_.Update(0.25f);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    // A tween still alive would reach its end in this step and run the callback.
    manager_.Update(1);
    EXPECT_FLOAT_EQ(value_, 0.25f);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(manager_.ActiveCount(), 0u);
}

TEST_F(Tweens, KillCompletingJumpsToTheEndEvenWhenEndless) {
    tween::Tween t = Value(1, 1).SetEase(Ease::Linear).SetLoops(-1).OnComplete(Mark("done"));
    // This stops a quarter into the third loop. An endless tween has no last loop, so completing
    // it means going to the end value of 1.
    manager_.Update(2.25f);
    t.Kill(true);
    EXPECT_FLOAT_EQ(value_, 1);
    // The stamp is 0 because direct calls to Update do not move now_.
    EXPECT_EQ(events_, std::vector<std::string>{"done@0"});
    EXPECT_FALSE(t.IsActive());
}

TEST_F(Tweens, DestroyedTargetEndsTheTweenQuietly) {
    engine::SceneObject& other = engine_.GetScene().CreateObject("Other");
    auto& rect = other.AddComponent<engine::LayoutRect>();
    tween::Tween t = manager_.LocalMove(rect, {5, 5, 0}, 1).OnComplete(Mark("done"));
    // Lets the tween start first, so the target disappears while the tween is running.
    manager_.Update(0.25f);
    engine_.GetScene().Destroy(other);
    manager_.Update(0.25f);
    manager_.Update(1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(manager_.ActiveCount(), 0u);
}

TEST_F(Tweens, HandlesOfEndedTweensNeverReachTheTweenThatReusesTheirSlot) {
    tween::Tween old = Value(1, 0.1f);
    manager_.Update(0.2f);  // ends; its slot is free again
    ASSERT_FALSE(old.IsActive());
    tween::Tween fresh = manager_.Interval(1);
    // Both calls go through the old handle and must do nothing. If they reached the new tween, it
    // would be dead or endless, which the checks on fresh would show.
    old.Kill();
    old.SetLoops(-1);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.Loops(), 1);
    EXPECT_FALSE(old == fresh);
}

TEST_F(Tweens, TweenMadeByACallbackTakesItsFirstStepInTheNextUpdate) {
    float second = 0;
    Value(1, 0.5f).OnComplete([&] {
        manager_.To([&] { return second; }, [&](float v) { second = v; }, 1, 1)
            .SetEase(Ease::Linear);
    });
    // The callback runs inside this update. The new tween is counted at once but has not moved, so
    // the 0.5 seconds of this step are not charged to it.
    manager_.Update(0.5f);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(manager_.ActiveCount(), 1u);
    manager_.Update(0.5f);
    EXPECT_FLOAT_EQ(second, 0.5f);
}

TEST_F(Tweens, ThrowingSetterEndsOnlyThatTween) {
    manager_.To([] { return 0.0f; }, [](float) { throw std::runtime_error("bad setter"); }, 1, 1);
    tween::Tween good = Value(1, 1).SetEase(Ease::Linear);
    engine::LogCapture log(engine_.GetLog());
    // The exception must not leave Update. It is logged, its tween is removed, and the other tween
    // gets its full step.
    manager_.Update(0.5f);
    EXPECT_TRUE(log.Contains("bad setter"));
    EXPECT_TRUE(good.IsActive());
    EXPECT_FLOAT_EQ(value_, 0.5f);
    EXPECT_EQ(manager_.ActiveCount(), 1u);
}

TEST_F(Tweens, PausedTweenHoldsUntilPlayed) {
    tween::Tween t = Value(1, 1).SetEase(Ease::Linear);
    manager_.Update(0.25f);
    t.Pause();
    manager_.Update(0.5f);
    EXPECT_FLOAT_EQ(value_, 0.25f);
    t.Play();
    // Time spent paused is not made up: 0.25 before and 0.25 after give 0.5.
    manager_.Update(0.25f);
    EXPECT_FLOAT_EQ(value_, 0.5f);
}

TEST_F(Tweens, EngineManagerAdvancesInTheTweenPhaseWithTheFrameDelta) {
    rect_.SetLocalPosition({0, 0, 0});
    // The free function takes no manager, so the frames of the engine move this tween and not
    // manager_.
    tween::Tween t = tween::LocalMove(rect_, {60, 0, 0}, 1).SetEase(Ease::Linear);
    engine_.RunFrames(30);  // 1/60 s each
    EXPECT_NEAR(rect_.LocalPosition().x, 30, 1e-3);
    // With the first 30 this makes 61 frames, one more than a second needs, so rounding in the
    // summed frame times cannot leave the tween just short of its end.
    engine_.RunFrames(31);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FLOAT_EQ(rect_.LocalPosition().x, 60);
}

}  // namespace
