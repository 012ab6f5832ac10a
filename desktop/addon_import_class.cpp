#include "desktop/addon_import_class.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "desktop/addon_importer.h"
#include "desktop/class_registration.h"
#include "desktop/desktop_apps.h"
#include "desktop/installed_content_class.h"
#include "desktop/safe_path.h"
#include "engine/background_work.h"
#include "engine/engine.h"
#include "platform/native/bridge.h"
#include "platform/native/report.h"

namespace desktop {

namespace fs = std::filesystem;
using native::Args;
using native::Bridge;
using native::NativeError;
using native::Value;
namespace reports = native::addon_import;

namespace {

struct State {
    DesktopSettings settings;
    std::mutex mutex;  // guards everything here
    std::condition_variable wake;
    std::shared_ptr<native::Proxy> listener;
    std::deque<std::pair<std::string, engine::WorkHold>> queue;  // each held until reported
    std::thread thread;
    bool stopping = false;
    ClassRegistration classes;
};

State& Shared() {
    static State state;
    return state;
}

template <class Report> void Tell(const Report& report) {
    std::shared_ptr<native::Proxy> listener;
    {
        std::lock_guard lock(Shared().mutex);
        listener = Shared().listener;
    }
    if (listener) native::Send(*listener, report);
}

void ImportOne(const std::string& path) {
    Tell(reports::Started{path});
    ImportOptions options;
    options.gamesDir = Shared().settings.gamesDir.empty() ? DesktopApps::DefaultGamesDir()
                                                          : Shared().settings.gamesDir;
    options.limits = Shared().settings.limits;
    options.threads = Shared().settings.importThreads;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        Tell(reports::Progress{.path = path,
                               .done = static_cast<long long>(done),
                               .total = static_cast<long long>(total)});
    };
    const ImportResult result = AddonImporter().Import(path, "", options);
    std::string lines;
    if (result.ok) {
        for (const auto& pack : result.packs) {
            lines += (lines.empty() ? "" : "\n") + DescribeInstalled(pack);
            Tell(reports::Pack{.path = path,
                               .kind = KindKey(pack.kind),
                               .name = Printable(pack.name),
                               .version = Printable(pack.version),
                               .replaced = pack.replaced,
                               .previousVersion = Printable(pack.previousVersion)});
        }
    } else {
        lines = result.error;
    }
    Tell(reports::Finished{.path = path, .ok = result.ok, .lines = lines});
}

void Run() {
    for (;;) {
        std::pair<std::string, engine::WorkHold> job;
        {
            std::unique_lock lock(Shared().mutex);
            Shared().wake.wait(lock, [] { return Shared().stopping || !Shared().queue.empty(); });
            if (Shared().stopping) return;
            job = std::move(Shared().queue.front());
            Shared().queue.pop_front();
        }
        ImportOne(job.first);
    }
}

void Stop() {
    std::thread thread;
    {
        std::lock_guard lock(Shared().mutex);
        Shared().stopping = true;
        Shared().queue.clear();
        Shared().wake.notify_all();
        thread = std::move(Shared().thread);
    }
    // Outside the lock: the import running now finishes and reports first.
    if (thread.joinable()) thread.join();
    std::lock_guard lock(Shared().mutex);
    Shared().stopping = false;
}

struct ExitGuard {
    ExitGuard() { Shared(); }
    ~ExitGuard() { Stop(); }
} exitGuard;

Value Import(const Args& args) {
    const std::string path = Bridge::StringArg(args, 0, "Import");
    std::lock_guard lock(Shared().mutex);
    if (!Shared().thread.joinable()) {
        Shared().thread = std::thread(Run);
        if (engine::Engine::CurrentOrNull()) engine::Engine::OnReset([] { Stop(); });
    }
    Shared().queue.emplace_back(path, engine::BackgroundWork::Begin());
    Shared().wake.notify_all();
    return {};
}

}  // namespace

void RegisterAddonImportClass(const DesktopSettings& settings) {
    UnregisterAddonImportClass();
    Shared().settings = settings;
    native::ClassDefinition import;
    import.staticMethods["SetListener"] = ProxySetter(
        "SetListener", "listener", kAddonImportListener, Shared().mutex, Shared().listener);
    import.staticMethods["Import"] = Import;
    import.staticMethods["TakeOpenedFiles"] = [](const Args&)
                                                  ->Value {
                                                      std::lock_guard lock(Shared().mutex);
    return std::exchange(Shared().settings.openedFiles, {});
};
Shared().classes.Register(kAddonImportClassName, std::move(import));
}  // namespace desktop

void UnregisterAddonImportClass() {
    Stop();
    {
        std::lock_guard lock(Shared().mutex);
        Shared().listener.reset();
    }
    Shared().classes.UnregisterAll();
}

}  // namespace desktop
