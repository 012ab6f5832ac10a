/*
 * Runs the add-on checks on a worker thread and brings what they find back to the main thread's
 * log. Start replaces the one current check, Run fills findings_ on the worker, and Join ends the
 * thread before it reads them, so the list needs no lock. A check started ahead is claimed through
 * TakeAhead, and JoinCurrentAfter picks the moment its findings are posted.
 */
#include "app/install/packaged_addon_check.h"

#include <exception>
#include <filesystem>

#include "engine/engine.h"
#include "engine/fresh_start.h"
#include "engine/log.h"

namespace {
std::unique_ptr<PackagedAddonCheck> current;
// Cancelled and joined when its engine ends.
const engine::FreshStart freshStart("PackagedAddonCheck", [](engine::Engine&) { current.reset(); });
}  // namespace

// worker_ is declared last, so the other members, findings_ and hold_ included, are built before
// Run can touch them.
PackagedAddonCheck::PackagedAddonCheck(std::vector<std::string> files, CheckFn check,
                                       engine::CrossThreadQueue& queue)
    : files_(std::move(files)),
      check_(std::move(check)),
      queue_(queue),
      worker_([this] { Run(); }) {}

PackagedAddonCheck::~PackagedAddonCheck() {
    Cancel();
    Join();
}

void PackagedAddonCheck::Join() {
    if (worker_.joinable()) worker_.join();
    // A second Join, such as the destructor's after JoinCurrentAfter, posts nothing again; after
    // Cancel the findings are left unposted.
    if (posted_ || cancelled_) return;
    posted_ = true;
    for (auto& f : findings_)
        queue_.Post([error = f.error, text = std::move(f.text)] {
            if (error)
                engine::LogError(text);
            else
                engine::LogWarning(text);
        });
    findings_.clear();
}

std::string PackagedAddonCheck::WarningText(const std::string& fileName,
                                            const std::string& reason) {
    return "MinecraftPlugin: the packaged add-on " + fileName + " would not install: " + reason;
}

void PackagedAddonCheck::Run() {
    const engine::WorkHold hold = std::move(hold_);
    for (const auto& file : files_) {
        // Cancelling takes effect between files, so Join may still wait for one whole check_ call.
        if (cancelled_) return;
        std::string reason;
        try {
            reason = check_(file);
        } catch (const std::exception& e) {
            // As a native error on the main thread would be: in the log at error level.
            findings_.push_back({true, "MinecraftPlugin: the packaged add-on " +
                                           std::filesystem::path(file).filename().string() +
                                           " could not be checked: " + e.what()});
            continue;
        } catch (...) {
            continue;
        }
        if (reason.empty()) continue;
        findings_.push_back(
            {false, WarningText(std::filesystem::path(file).filename().string(), reason)});
    }
}

void PackagedAddonCheck::Start(engine::Engine& engine, std::vector<std::string> files,
                               CheckFn check, bool ahead) {
    // The earlier check (if any) is cancelled and joined before the new one starts.
    current.reset();
    current = std::make_unique<PackagedAddonCheck>(std::move(files), std::move(check),
                                                   engine.MainThreadQueue());
    // Run never reads ahead_, so it can be set after the worker has started.
    current->ahead_ = ahead;
}

PackagedAddonCheck* PackagedAddonCheck::Current() { return current.get(); }

bool PackagedAddonCheck::TakeAhead() {
    if (!current || !current->ahead_) return false;
    current->ahead_ = false;
    return true;
}

engine::Routine PackagedAddonCheck::JoinCurrentAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Looked up after the wait, so a replacement check is the one joined, and null is skipped.
    if (current) current->Join();
}
