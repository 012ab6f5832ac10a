// The start-up check of the packaged add-ons, off the main thread: one worker asks the native
// check about each file in turn and keeps a warning for each one it would refuse; joining it posts
// them, in order, through the engine's cross-thread queue. The first frames never wait on archive
// reads, and the warnings reach the log at the join, a fixed point of engine time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/background_work.h"
#include "engine/cross_thread_queue.h"
#include "engine/routine.h"

namespace engine {
class Engine;
}

class PackagedAddonCheck {
public:
    // Why the importer would refuse the file at `path`, empty when it would take it. Called on the
    // worker: it must be safe off the main thread and must not touch the engine.
    using CheckFn = std::function<std::string(const std::string& path)>;

    // Starts the worker at once. `queue` must outlive this object (the engine's queue does: the
    // engine stops the check before it goes).
    PackagedAddonCheck(std::vector<std::string> files, CheckFn check,
                       engine::CrossThreadQueue& queue);
    ~PackagedAddonCheck();  // Cancel, then Join
    PackagedAddonCheck(const PackagedAddonCheck&) = delete;
    PackagedAddonCheck& operator=(const PackagedAddonCheck&) = delete;

    // Nothing more is checked or posted; the add-on being read is finished and dropped.
    void Cancel() { cancelled_ = true; }
    // Waits until the worker has ended; every warning it found is in the queue by then (posted by
    // the first Join after the worker ends, unless cancelled).
    void Join();

    // The text logged for a refused file.
    static std::string WarningText(const std::string& fileName, const std::string& reason);

    // The check of `engine`'s run: replaces an earlier one, and is cancelled and joined when the
    // engine goes (its queue goes with it, so nothing is posted or logged after that).
    // `ahead`: started before the one who will wait for it exists, which claims it with TakeAhead.
    static void Start(engine::Engine& engine, std::vector<std::string> files, CheckFn check,
                      bool ahead = false);
    static PackagedAddonCheck* Current();
    // True once for a current check started ahead: the caller takes it over instead of starting one.
    static bool TakeAhead();
    // Waits `seconds` of engine time, then joins the current check, so its warnings are in the log
    // at a fixed point of simulated time whatever the machine's speed (scripts expect them there);
    // in real time the worker is long done by then.
    static engine::Routine JoinCurrentAfter(float seconds);

private:
    void Run();

    std::vector<std::string> files_;
    CheckFn check_;
    engine::CrossThreadQueue& queue_;
    std::atomic<bool> cancelled_{false};
    // Written by the worker, read on the main thread once it has been joined.
    struct Finding {
        bool error;  // the check itself failed
        std::string text;
    };
    std::vector<Finding> findings_;
    bool posted_ = false;
    bool ahead_ = false;
    engine::WorkHold hold_ = engine::BackgroundWork::Begin();  // taken over by the worker
    std::thread worker_;
};
