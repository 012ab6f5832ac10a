// What a native class whose work runs on a thread of its own keeps for the life of the process:
// the settings it was registered with, the proxy its reports go to, its worker and the classes it
// put on the bridge. Each such class keeps one at namespace scope, made before anything it is
// used with: its destructor joins a worker that outlived every engine while all here still stands.
//
// The worker is made on the first Submit and belongs to the engine running then: when that engine
// goes the worker is stopped and joined and the proxy forgotten, so no report reaches the objects
// of an engine that is gone. Registration, Submit and Stop are main-thread calls; Listener and
// Tell are for any thread. `Worker` stops and joins its thread when it is destroyed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "desktop/class_registration.h"
#include "desktop/desktop_apps.h"
#include "desktop/desktop_settings.h"
#include "engine/engine.h"
#include "platform/native/bridge.h"
#include "platform/native/report.h"

namespace desktop {

template <class Worker> class WorkerClass {
public:
    using MakeWorker = std::function<std::unique_ptr<Worker>()>;

    explicit WorkerClass(MakeWorker make) : make_(std::move(make)) {}
    ~WorkerClass() { Stop(); }
    WorkerClass(const WorkerClass&) = delete;
    WorkerClass& operator=(const WorkerClass&) = delete;

    // Takes away what an earlier registration put on the bridge (its worker stopped) and keeps
    // `settings` for the classes registered next.
    void Begin(const DesktopSettings& settings) {
        Unregister();
        settings_ = settings;
    }
    DesktopSettings& Settings() { return settings_; }
    std::filesystem::path GamesDir() const { return DesktopApps::GamesDir(settings_.gamesDir); }

    void Register(const std::string& className, native::ClassDefinition definition) {
        classes_.Register(className, std::move(definition));
    }
    // The static method `method`(proxy) that sets the proxy the reports go to.
    std::function<native::Value(const native::Args&)> ProxySetter(const char* method,
                                                                  const char* role,
                                                                  std::string interfaceName) {
        return desktop::ProxySetter(method, role, std::move(interfaceName), mutex_, listener_);
    }

    std::shared_ptr<native::Proxy> Listener() const {
        std::lock_guard lock(mutex_);
        return listener_;
    }
    template <class Report> void Tell(const Report& report) const {
        if (auto listener = Listener()) native::Send(*listener, report);
    }

    // Calls submit(worker) under the lock (a Stop meanwhile waits), making the worker first. The
    // worker kept here is never a stopped one, so it reports nothing inside `submit`.
    template <class F> void Submit(F&& submit) {
        std::lock_guard lock(mutex_);
        if (!worker_) {
            worker_ = make_();
            if (engine::Engine::CurrentOrNull()) engine::Engine::OnReset([this] { Stop(); });
        }
        submit(*worker_);
    }

    // Joins the worker and forgets the proxy; the next Submit makes a new worker.
    void Stop() {
        std::unique_ptr<Worker> worker;
        {
            std::lock_guard lock(mutex_);
            worker = std::move(worker_);
        }
        // Outside the lock: the worker's last reports take it to find the proxy.
        worker.reset();
        std::lock_guard lock(mutex_);
        listener_.reset();
    }

    // Stops, and takes the classes off the bridge; harmless twice.
    void Unregister() {
        Stop();
        classes_.UnregisterAll();
    }

private:
    DesktopSettings settings_;
    mutable std::mutex mutex_;  // guards listener_ and worker_
    std::shared_ptr<native::Proxy> listener_;
    std::unique_ptr<Worker> worker_;
    ClassRegistration classes_;
    MakeWorker make_;
};

}  // namespace desktop
