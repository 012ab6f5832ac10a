// Runs imports one after another on a thread of its own and reports each outcome from that
// thread. Stop() cancels the running import (it stops before any pack is swapped in), reports
// every import still queued as failed, and joins the thread: no report comes after it returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/addon_importer.h"
#include "engine/background_work.h"

namespace desktop {

class ImportWorker {
public:
    using Report = std::function<void(const ImportResult&)>;

    explicit ImportWorker(ImportOptions options);
    ~ImportWorker();
    ImportWorker(const ImportWorker&) = delete;
    ImportWorker& operator=(const ImportWorker&) = delete;

    void Submit(std::filesystem::path archive, std::string saveName, Report report);
    void Stop();

private:
    struct Job {
        std::filesystem::path archive;
        std::string saveName;
        Report report;
        engine::WorkHold hold;  // until the report has been made
    };
    void Run();
    static void Deliver(const Job& job, const ImportResult& result);

    ImportOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace desktop
