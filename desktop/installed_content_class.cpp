#include "desktop/installed_content_class.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "desktop/class_registration.h"
#include "desktop/desktop_apps.h"
#include "desktop/installed_content.h"
#include "engine/background_work.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/native/bridge.h"

namespace desktop {

namespace fs = std::filesystem;
using native::Args;
using native::Bridge;
using native::NativeError;
using native::Value;

namespace {

// One request after another on a thread of its own. A new list cancels one still being read.
class Worker {
public:
    Worker() : thread_([this] { Run(); }) {}
    ~Worker() { Stop(); }

    void Submit(std::function<void(const std::atomic<bool>&)> job, bool isList) {
        std::lock_guard lock(mutex_);
        if (isList) cancel_ = true;
        jobs_.push_back({std::move(job), isList});
        wake_.notify_one();
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cancel_ = true;
            jobs_.clear();
            wake_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Job {
        std::function<void(const std::atomic<bool>&)> run;
        bool isList = false;
    };

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                // Only a list queued after this one cancels it.
                bool listQueued = false;
                for (const auto& j : jobs_) listQueued = listQueued || j.isList;
                cancel_ = listQueued;
            }
            try {
                job.run(cancel_);
            } catch (const std::exception& e) {
                engine::LogError(std::string("Installed content: ") + e.what());
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

struct State {
    DesktopSettings settings;
    std::mutex mutex;  // guards listener and worker
    std::shared_ptr<native::Proxy> listener;
    std::unique_ptr<Worker> worker;
    ClassRegistration classes;
};

State& Shared() {
    static State state;
    return state;
}

void StopWorker() {
    std::unique_ptr<Worker> worker;
    {
        std::lock_guard lock(Shared().mutex);
        worker = std::move(Shared().worker);
    }
    // Outside the lock: a report being made takes it to find the listener.
    worker.reset();
}

struct ExitGuard {
    ExitGuard() { Shared(); }
    ~ExitGuard() { StopWorker(); }
} exitGuard;

fs::path GamesDir() {
    const auto& configured = Shared().settings.gamesDir;
    return configured.empty() ? DesktopApps::DefaultGamesDir() : configured;
}

void Tell(const std::string& method, const Args& args) {
    std::shared_ptr<native::Proxy> listener;
    {
        std::lock_guard lock(Shared().mutex);
        listener = Shared().listener;
    }
    if (listener) listener->Invoke(method, args);
}

void Submit(std::function<void(const std::atomic<bool>&)> job, bool isList) {
    std::lock_guard lock(Shared().mutex);
    if (!Shared().worker) {
        Shared().worker = std::make_unique<Worker>();
        if (engine::Engine::CurrentOrNull()) engine::Engine::OnReset([] { StopWorker(); });
    }
    // Held until the job has run and made its reports.
    Shared().worker->Submit([job = std::move(job), hold = engine::BackgroundWork::Begin()](
                                const std::atomic<bool>& cancel) { job(cancel); },
                            isList);
}

std::vector<std::string> SplitLanguages(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

Value List(const Args& args) {
    ListOptions options;
    options.languages = SplitLanguages(Bridge::StringArg(args, 0, "List"));
    const fs::path games = GamesDir();
    Submit(
        [options, games](const std::atomic<bool>& cancel) mutable {
            options.cancel = &cancel;
            long long count = 0;
            ListInstalled(games, options, [&](InstalledEntry e) {
                ++count;
                Tell("onEntry", {Value(std::string(KindKey(e.kind))),
                                 Value(std::string(PackFolder(e.kind)) + "/" + e.folder),
                                 Value(e.name), Value(e.version.text), Value(e.uuid),
                                 Value(static_cast<long long>(e.sizeOnDisk)),
                                 Value(e.icon.string()), Value(e.problem)});
            });
            // A cancelled list is followed by the one that cancelled it: only that one ends.
            if (!cancel) Tell("onListed", {Value(count)});
        },
        true);
    return {};
}

Value Remove(const Args& args) {
    const std::string folder = Bridge::StringArg(args, 0, "Remove");
    const fs::path games = GamesDir();
    Submit(
        [folder, games](const std::atomic<bool>&) {
            ListOptions light;
            light.sizes = false;  // finding it needs no walk of every pack's files
            const auto entries = ListInstalled(games, light);
            const auto slash = folder.find('/');
            const auto entry =
                slash == std::string::npos ? std::nullopt : FindInstalled(entries, folder);
            if (!entry) {
                Tell("onRemoveFailed", {Value(folder), Value("nothing is installed as " + folder)});
                return;
            }
            const TrashResult result = RemoveInstalled(games, *entry);
            if (result.Ok()) {
                engine::LogInfo("Removed to the trash: " + entry->path.string() + " -> " +
                                result.trashed.string());
                Tell("onRemoved", {Value(folder), Value(result.trashed.string())});
            } else {
                engine::LogWarning("Remove failed: " + result.error);
                Tell("onRemoveFailed", {Value(folder), Value(result.error)});
            }
        },
        false);
    return {};
}

// How an add-on archive of the catalogue stands against what is installed.
Value State(const Args& args) {
    const std::string archive = Bridge::StringArg(args, 0, "State");
    const fs::path games = GamesDir();
    Submit(
        [archive, games](const std::atomic<bool>&) {
            ListOptions options;
            options.sizes = false;
            const InstallState state = ArchiveState(ListInstalled(games, options), archive);
            Tell("onState",
                 {Value(archive), Value(std::string(state == InstallState::Update      ? "update"
                                                    : state == InstallState::Installed ? "installed"
                                                                                       : ""))});
        },
        false);
    return {};
}

}  // namespace

const char* KindKey(PackKind kind) {
    switch (kind) {
        case PackKind::Resource: return "resource";
        case PackKind::Behavior: return "behavior";
        case PackKind::Skin: return "skin";
        case PackKind::WorldTemplate: return "world_template";
        case PackKind::World: return "world";
    }
    return "resource";
}

void RegisterInstalledContentClass(const DesktopSettings& settings) {
    UnregisterInstalledContentClass();
    Shared().settings = settings;
    native::ClassDefinition content;
    content.staticMethods["SetListener"] = ProxySetter(
        "SetListener", "listener", kInstalledContentListener, Shared().mutex, Shared().listener);
    content.staticMethods["List"] = List;
    content.staticMethods["Remove"] = Remove;
    content.staticMethods["State"] = State;
    Shared().classes.Register(kInstalledContentClassName, std::move(content));
}

void UnregisterInstalledContentClass() {
    StopWorker();
    {
        std::lock_guard lock(Shared().mutex);
        Shared().listener.reset();
    }
    Shared().classes.UnregisterAll();
}

}  // namespace desktop
