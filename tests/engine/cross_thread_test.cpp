// The cross-thread queue and the debug log used from worker threads while the main thread runs
// frames.
#include <atomic>
#include <thread>

#include "engine_fixture.h"

namespace engine::testing {
namespace {

using CrossThread = EngineTest;

TEST_F(CrossThread, ActionsPostedFromWorkersRunOnTheMainThreadInEachWorkersOrder) {
    constexpr int kWorkers = 4, kEach = 2000;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kWorkers);  // touched on the main thread only
    int offMain = 0;
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i)
                engine_.MainThreadQueue().Post([&, w, i] {
                    offMain += std::this_thread::get_id() != mainThread;
                    seen[static_cast<std::size_t>(w)].push_back(i);
                });
            --running;
        });
    // Frames run while the workers post; the last drain takes whatever came after.
    while (running > 0) engine_.Frame();
    for (auto& t : workers) t.join();
    engine_.Frame();
    EXPECT_EQ(offMain, 0);
    for (int w = 0; w < kWorkers; ++w) {
        const auto& got = seen[static_cast<std::size_t>(w)];
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kEach)) << "worker " << w;
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "worker " << w;
    }
    EXPECT_EQ(engine_.MainThreadQueue().Pending(), 0u);
}

TEST_F(CrossThread, LinesLoggedFromWorkersArriveWholeInTheCapture) {
    constexpr int kWorkers = 4, kEach = 300;
    std::vector<std::thread> workers;
    std::atomic<bool> go{false};
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                LogWarning("worker " + std::to_string(w) + " line " + std::to_string(i));
        });
    go = true;
    for (int i = 0; i < 50; ++i) engine_.Frame();  // the engine time moves while they write
    for (auto& t : workers) t.join();
    const auto lines = capture_.Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWorkers * kEach));
    for (const auto& l : lines) {
        ASSERT_EQ(l.level, LogLevel::Warning);
        ASSERT_TRUE(l.text.starts_with("worker ")) << l.text;
        ASSERT_NE(l.text.find(" line "), std::string::npos) << l.text;
    }
}

}  // namespace
}  // namespace engine::testing
