/*
 * Runs imports one after another on a single thread, so callers need not wait for them. Submit
 * queues a job under `mutex_`, Run takes the oldest, and Import does the work, with the job's
 * listener told of start, progress and end. Stop raises `stopping_` and `cancel_`, then joins the
 * thread, which first reports what is still queued as cancelled.
 */
#include "desktop/import_worker.h"

#include "desktop/desktop_apps.h"
#include "engine/log.h"

namespace desktop {

namespace {

const char* const kCancelled =
    "The app closed before the add-on was installed. Nothing was changed; install it again.";

ImportResult Cancelled() {
    ImportResult result;
    result.error = kCancelled;
    return result;
}

}  // namespace

ImportWorker::ImportWorker(ImportOptions options) : options_(std::move(options)) {
    // Cancellation is honoured only before the packs are flushed and swapped in, so a cancelled
    // import changes nothing and a finished one is never reported as failed.
    options_.checkpoint = [this, inner = options_.checkpoint](std::string_view step) {
        if (inner) inner(step);
        if (cancel_.load() && (step == "staging" || step == "file" || step == "unpacked")) {
            throw ImportError(kCancelled);
        }
    };
    // Started last, when the checkpoint is wrapped: Run may read `options_` at once.
    thread_ = std::thread([this] { Run(); });
}

ImportWorker::~ImportWorker() { Stop(); }

ImportOptions ImportWorker::Options(const DesktopSettings& settings) {
    ImportOptions options;
    options.gamesDir = DesktopApps::GamesDir(settings.gamesDir);
    options.limits = settings.limits;
    options.threads = settings.importThreads;
    return options;
}

void ImportWorker::Submit(std::filesystem::path archive, std::string saveName, Listener listener) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // The job carries what Begin() returns until Run drops the job, after its finished
            // report.
            jobs_.push_back({std::move(archive), std::move(saveName), std::move(listener),
                             engine::BackgroundWork::Begin()});
            wake_.notify_one();
            return;
        }
    }
    // After a stop no thread is left to report, so the caller's own thread does, with `mutex_`
    // released so that the listener may call Submit again.
    const Job job{std::move(archive), std::move(saveName), std::move(listener), {}};
    if (job.listener.finished) Tell(job, [&] { job.listener.finished(Cancelled()); });
}

void ImportWorker::Stop() {
    {
        // Set under the lock, so that the worker cannot miss the wake-up between testing its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    // Waits for a running import, which ends at its next cancellable step or, once past those,
    // runs to its end. Listeners must not call this from the worker thread, which cannot join
    // itself.
    if (thread_.joinable()) thread_.join();
}

void ImportWorker::Run() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // A stop still drains the queue: each import left is reported as cancelled.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job cancelled while queued gets only the finished report, never started.
        const ImportResult result = cancel_.load() ? Cancelled() : Import(job);
        if (job.listener.finished) Tell(job, [&] { job.listener.finished(result); });
    }
}

ImportResult ImportWorker::Import(const Job& job) {
    if (job.listener.started) Tell(job, job.listener.started);
    // A copy per job, so one listener's progress callback is not left for the next import.
    ImportOptions options = options_;
    if (job.listener.progress) options.progress = job.listener.progress;
    // An exception leaving the thread's function would end the whole process, so it becomes a
    // failed result.
    try {
        return AddonImporter().Import(job.archive, job.saveName, options);
    } catch (const std::exception& e) {
        ImportResult result;
        result.error = std::string("The import failed: ") + e.what();
        return result;
    } catch (...) {
        ImportResult result;
        result.error = "The import failed.";
        return result;
    }
}

// A report that throws is logged; the imports go on.
void ImportWorker::Tell(const Job& job, const std::function<void()>& report) {
    try {
        report();
    } catch (const std::exception& e) {
        engine::LogError(std::string("Import: the report of ") + job.archive.string() +
                         " failed: " + e.what());
    } catch (...) {
        engine::LogError("Import: the report of " + job.archive.string() + " failed");
    }
}

}  // namespace desktop
