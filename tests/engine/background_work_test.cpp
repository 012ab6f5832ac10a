// Simulated frames and the work on other threads that the app waits for: the clock stands still
// until that work has ended, so its reports land in the frame after it was asked for, however
// long it took in real time.
#include <atomic>
#include <thread>

#include "engine/background_work.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using BackgroundWorkTest = EngineTest;

TEST_F(BackgroundWorkTest, AFrameWaitsForRunningWorkAndDrainsAllItsReportsAtTheNextStep) {
    constexpr int kReports = 200;
    int reported = 0;  // main thread only
    std::thread worker([hold = BackgroundWork::Begin(), this, &reported]() mutable {
        for (int i = 0; i < kReports; ++i) {
            engine_.MainThreadQueue().Post([&reported] { ++reported; });
            std::this_thread::yield();
        }
        hold.reset();  // after the last report, as every worker does
    });
    engine_.Frame();
    EXPECT_EQ(reported, kReports);
    EXPECT_EQ(engine_.GetTime().frameCount, 1);
    EXPECT_EQ(BackgroundWork::Running(), 0);
    worker.join();
}

TEST_F(BackgroundWorkTest, WorkWaitingForSomethingOutsideTheAppLetsTheFramesGoOn) {
    WorkHold hold = BackgroundWork::Begin();
    {
        BackgroundWork::OutsideWait outside;
        EXPECT_EQ(BackgroundWork::Running(), 0);
        engine_.RunFrames(3);  // would stand for the 30 s guard if the hold still counted
        EXPECT_EQ(engine_.GetTime().frameCount, 3);
    }
    EXPECT_EQ(BackgroundWork::Running(), 1);
    const WorkHold copy = hold;
    hold.reset();
    EXPECT_EQ(BackgroundWork::Running(), 1) << "a copy keeps the work running";
}

}  // namespace
}  // namespace engine::testing
