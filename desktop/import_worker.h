// Runs imports one after another on a thread of its own and tells each one's course from that
// thread. Stop() cancels the running import (it stops before any pack is swapped in), reports
// every import still queued as failed, and joins the thread: no report comes after it returns.
// An import submitted after Stop() is reported as failed at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/addon_importer.h"
#include "desktop/desktop_settings.h"
#include "engine/background_work.h"

namespace desktop {

class ImportWorker {
public:
    // What one import tells as it goes; each may be empty. `started` and `progress` come only for
    // an import that runs; `finished` comes once for every import submitted.
    struct Listener {
        std::function<void()> started;
        std::function<void(std::uint64_t done, std::uint64_t total)> progress;
        std::function<void(const ImportResult&)> finished;
    };

    explicit ImportWorker(ImportOptions options);
    ~ImportWorker();
    ImportWorker(const ImportWorker&) = delete;
    ImportWorker& operator=(const ImportWorker&) = delete;

    // The options of an import the app asks for: the settings' games folder, limits and threads.
    static ImportOptions Options(const DesktopSettings& settings);

    void Submit(std::filesystem::path archive, std::string saveName, Listener listener);
    void Stop();

private:
    struct Job {
        std::filesystem::path archive;
        std::string saveName;
        Listener listener;
        engine::WorkHold hold;  // until the last report has been made
    };
    void Run();
    ImportResult Import(const Job& job);
    static void Tell(const Job& job, const std::function<void()>& report);

    ImportOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace desktop
