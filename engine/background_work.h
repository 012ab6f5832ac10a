// Work on another thread that the app waits for: an import, the listing of what is installed, the
// check of the packaged add-ons. While any of it runs, a simulated frame waits for it before the
// clock moves on (up to a real-time guard), so such work takes the simulated time it would take on
// a fast machine, and a headless run prints the same transcript at any machine load. A window on
// the real clock never waits.
//
// The work holds a WorkHold from the moment it is asked for (on the main thread) until its last
// report has been posted to the main thread's queue: the frame that stops waiting then drains it.
#pragma once

#include <chrono>
#include <memory>

namespace engine {

// Copies share one hold; the work ends when the last copy goes.
using WorkHold = std::shared_ptr<const void>;

class BackgroundWork {
public:
    static constexpr std::chrono::seconds kGuard{30};

    // Any thread.
    static WorkHold Begin();
    static int Running();

    // On the working thread, while it waits for something outside the app (another process
    // holding a lock): the frames go on meanwhile, as they would for any outside event.
    class OutsideWait {
    public:
        OutsideWait();
        ~OutsideWait();
        OutsideWait(const OutsideWait&) = delete;
        OutsideWait& operator=(const OutsideWait&) = delete;
    };

    // Blocks until no work runs or `limit` of real time has passed; false when the limit passed
    // with work still running.
    static bool WaitUntilIdle(std::chrono::steady_clock::duration limit);
};

}  // namespace engine
