#include "app/install/packaged_addon_check.h"

#include <exception>
#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"

namespace {
std::unique_ptr<PackagedAddonCheck> current;
}

PackagedAddonCheck::PackagedAddonCheck(std::vector<std::string> files, CheckFn check,
                                       engine::CrossThreadQueue& queue)
    : files_(std::move(files)), check_(std::move(check)), queue_(queue), worker_([this] { Run(); }) {}

PackagedAddonCheck::~PackagedAddonCheck() {
    Cancel();
    Join();
}

void PackagedAddonCheck::Join() {
    if (worker_.joinable()) worker_.join();
}

std::string PackagedAddonCheck::WarningText(const std::string& fileName, const std::string& reason) {
    return "MinecraftPlugin: the packaged add-on " + fileName + " would not install: " + reason;
}

void PackagedAddonCheck::Run() {
    for (const auto& file : files_) {
        if (cancelled_) return;
        std::string reason;
        try {
            reason = check_(file);
        } catch (const std::exception& e) {
            // As a native error on the main thread would be: in the log at error level.
            if (!cancelled_)
                queue_.Post([text = "MinecraftPlugin: the packaged add-on " +
                                    std::filesystem::path(file).filename().string() +
                                    " could not be checked: " + e.what()] { engine::LogError(text); });
            continue;
        } catch (...) {
            continue;
        }
        if (reason.empty() || cancelled_) continue;
        queue_.Post([text = WarningText(std::filesystem::path(file).filename().string(), reason)] {
            engine::LogWarning(text);
        });
    }
}

void PackagedAddonCheck::Start(engine::Engine& engine, std::vector<std::string> files, CheckFn check) {
    // The earlier check (if any) is cancelled and joined before the new one starts.
    current.reset();
    current = std::make_unique<PackagedAddonCheck>(std::move(files), std::move(check), engine.MainThreadQueue());
    engine::Engine::OnReset([] { current.reset(); });
}

PackagedAddonCheck* PackagedAddonCheck::Current() { return current.get(); }

engine::Routine PackagedAddonCheck::JoinCurrentAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    if (current) current->Join();
}
