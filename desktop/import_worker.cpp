#include "desktop/import_worker.h"

#include "engine/log.h"

namespace desktop {

namespace {

const char* const kCancelled =
    "The app closed before the add-on was installed. Nothing was changed; install it again.";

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
    thread_ = std::thread([this] { Run(); });
}

ImportWorker::~ImportWorker() { Stop(); }

void ImportWorker::Submit(std::filesystem::path archive, std::string saveName, Report report) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back({std::move(archive), std::move(saveName), std::move(report),
                             engine::BackgroundWork::Begin()});
            wake_.notify_one();
            return;
        }
    }
    ImportResult result;
    result.error = kCancelled;
    Deliver({archive, saveName, std::move(report), {}}, result);
}

void ImportWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ImportWorker::Run() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        ImportResult result;
        if (cancel_.load()) {
            result.error = kCancelled;
        } else {
            try {
                result = AddonImporter().Import(job.archive, job.saveName, options_);
            } catch (const std::exception& e) {
                result = {};
                result.error = std::string("The import failed: ") + e.what();
            } catch (...) {
                result = {};
                result.error = "The import failed.";
            }
        }
        Deliver(job, result);
    }
}

void ImportWorker::Deliver(const Job& job, const ImportResult& result) {
    try {
        if (job.report) job.report(result);
    } catch (const std::exception& e) {
        engine::LogError(std::string("Import: the report of ") + job.archive.string() +
                         " failed: " + e.what());
    } catch (...) {
        engine::LogError("Import: the report of " + job.archive.string() + " failed");
    }
}

}  // namespace desktop
