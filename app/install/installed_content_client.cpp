/*
 * Sends requests to a static native class and turns its reports into calls of the client's
 * handlers. A request first makes sure this client's listener is the registered one, then calls
 * the native method by name. Answers arrive through the listener, which picks the report's type
 * and posts the matching Take to the main thread. Worlds are gathered in the client until the
 * report that ends a Use hands them on together.
 */
#include "app/install/installed_content_client.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/install/main_thread_listener.h"
#include "engine/engine.h"
#include "engine/log.h"

int PackUseInfo::WorldsWith(const std::string& uuid) const {
    // Counts worlds, not entries: with packs {a, b}, {b} and {a, a}, asking for a gives 2.
    return static_cast<int>(std::count_if(worlds.begin(), worlds.end(), [&](const WorldItem& w) {
        return std::find(w.packs.begin(), w.packs.end(), uuid) != w.packs.end();
    }));
}

bool PackUseInfo::Global(const std::string& uuid) const {
    return std::find(global.begin(), global.end(), uuid) != global.end();
}

class InstalledContentClient::Listener : public MainThreadListener<InstalledContentClient> {
public:
    Listener(InstalledContentClient* owner, engine::CrossThreadQueue* queue)
        : MainThreadListener(ListenerInterface, "InstalledContentListener", owner, queue) {}

    void Invoke(const std::string& method, const native::Args& args) override {
        namespace ic = native::installed_content;
        // A report needs both a place in this list and a Take overload, which the lambda selects
        // by the report's type.
        PostReport<ic::Entry, ic::Listed, ic::Removed, ic::RemoveFailed, ic::State, ic::PackNeeds,
                   ic::World, ic::UseRead, ic::Switched, ic::SwitchFailed>(
            method, args, [](Client& c, const auto& report) { Take(c, report); });
    }

private:
    using Client = InstalledContentClient;

    static void Take(Client& c, const native::installed_content::Entry& r) {
        if (c.OnEntry)
            c.OnEntry({.kind = r.kind,
                       .folder = r.folder,
                       .name = r.name,
                       .version = r.version,
                       .uuid = r.uuid,
                       .size = r.size,
                       .icon = r.icon,
                       .problem = r.problem});
    }
    static void Take(Client& c, const native::installed_content::Listed& r) {
        if (c.OnListed) c.OnListed(static_cast<int>(r.count));
    }
    static void Take(Client& c, const native::installed_content::Removed& r) {
        if (c.OnRemoved) c.OnRemoved(r.folder);
    }
    static void Take(Client& c, const native::installed_content::RemoveFailed& r) {
        if (c.OnRemoveFailed) c.OnRemoveFailed(r.folder, r.message);
    }
    static void Take(Client& c, const native::installed_content::State& r) {
        if (c.OnState) c.OnState(r.archive, r.state);
    }
    static void Take(Client& c, const native::installed_content::PackNeeds& r) {
        if (c.OnPackNeeds) c.OnPackNeeds(r.folder, r.uuid, r.kind, r.needsExperiments, r.name);
    }
    static void Take(Client& c, const native::installed_content::World& r) {
        // Stored even when OnUse is unset, as only UseRead empties the list.
        c.reading_.worlds.push_back({.folder = r.folder,
                                     .name = r.name,
                                     .icon = r.icon,
                                     .packs = r.packs,
                                     .problem = r.problem});
    }
    static void Take(Client& c, const native::installed_content::UseRead& r) {
        // Emptied before the handler runs, so a handler that calls Use again starts from nothing.
        // After two World reports, OnUse gets two worlds and reading_ holds none; a plain copy
        // would repeat them in the next answer.
        PackUseInfo use = std::exchange(c.reading_, {});
        use.global = r.global;
        if (c.OnUse) c.OnUse(use);
    }
    static void Take(Client& c, const native::installed_content::Switched& r) {
        if (c.OnSwitched)
            c.OnSwitched(r.folder, r.world, r.on, static_cast<int>(r.switched), r.missing);
    }
    static void Take(Client& c, const native::installed_content::SwitchFailed& r) {
        if (c.OnSwitchFailed) c.OnSwitchFailed(r.folder, r.world, r.message);
    }
};

namespace {
// The listener the class was last given, so that a run of calls does not hand it over each time.
std::weak_ptr<native::Proxy>& LastListener() {
    // Shared by all clients but owning nothing: once the listener is freed, lock() gives null,
    // which matches no live listener.
    static std::weak_ptr<native::Proxy> last;
    return last;
}
}  // namespace

// The listener holds a plain pointer to this client, so a copied client would share a listener
// that still reports to the first.
InstalledContentClient::InstalledContentClient()
    : listener_(std::make_shared<Listener>(this, &engine::Engine::Current().MainThreadQueue())) {}

InstalledContentClient::~InstalledContentClient() {
    // Comes before the early return, so the link is cut even when another client's listener is
    // registered.
    listener_->Cut();
    // Only our own: another client may be the one listening now.
    if (LastListener().lock() != std::static_pointer_cast<native::Proxy>(listener_)) return;
    LastListener().reset();
    if (native::Bridge::HasClass(ClassName)) {
        // A destructor is noexcept by default, so a NativeError leaving it would end the program.
        try {
            native::Bridge::CallStatic(ClassName, "SetListener",
                                       {std::shared_ptr<native::Proxy>()});
        } catch (const native::NativeError&) {
        }
    }
}

void InstalledContentClient::Listen() {
    const auto proxy = std::static_pointer_cast<native::Proxy>(listener_);
    // Two requests in a row from one client register once; requests from clients A, B and A again
    // register three times.
    if (LastListener().lock() == proxy) return;
    native::Bridge::CallStatic(ClassName, "SetListener", {proxy});
    // Recorded only after the call returned, so if SetListener throws, the next request tries
    // again.
    LastListener() = proxy;
}

bool InstalledContentClient::Available() const { return native::Bridge::HasClass(ClassName); }

void InstalledContentClient::List(const std::string& languages) {
    if (!Available()) {
        engine::LogWarning(std::string("Installed content: no native class ") + ClassName +
                           "; nothing to list");
        // Runs inside this call, not through the queue, so the handler must be set before List.
        if (OnListed) OnListed(0);
        return;
    }
    Listen();
    native::Bridge::CallStatic(ClassName, "List", {languages});
}

void InstalledContentClient::State(const std::string& archive) {
    // OnState does not run in this case, so a caller must not depend on an answer.
    if (!Available()) return;
    Listen();
    native::Bridge::CallStatic(ClassName, "State", {archive});
}

void InstalledContentClient::Remove(const std::string& folder) {
    if (!Available()) {
        if (OnRemoveFailed) OnRemoveFailed(folder, "the installed content cannot be changed here");
        return;
    }
    Listen();
    native::Bridge::CallStatic(ClassName, "Remove", {folder});
}

// A native side without the worlds' methods (an older one) knows of no world: nothing is on.
void InstalledContentClient::Use(const std::string& folder) {
    try {
        // Thrown to reach the catch below, so a missing class and a failing call end in the same
        // answer.
        if (!Available()) throw native::NativeError(std::string("no native class ") + ClassName);
        Listen();
        native::Bridge::CallStatic(ClassName, "Use", {folder});
    } catch (const native::NativeError& e) {
        engine::LogWarning(std::string("Installed content: ") + e.what() + "; no worlds to list");
        // Only OnUse runs here, with no worlds and no global packs; OnPackNeeds is not called.
        if (OnUse) OnUse({});
    }
}

void InstalledContentClient::Switch(const std::string& folder, const std::string& world, bool on) {
    try {
        if (!Available()) throw native::NativeError(std::string("no native class ") + ClassName);
        Listen();
        native::Bridge::CallStatic(ClassName, "Switch", {folder, world, on});
    } catch (const native::NativeError& e) {
        engine::LogWarning(std::string("Installed content: ") + e.what());
        // Folder and world are passed back so the caller can tell which switch failed.
        if (OnSwitchFailed)
            OnSwitchFailed(folder, world, "the installed content cannot be changed here");
    }
}
