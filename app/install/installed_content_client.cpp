#include "app/install/installed_content_client.h"

#include <algorithm>
#include <mutex>

#include "app/install/main_thread_listener.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {
std::vector<std::string> Split(const std::string& joined) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < joined.size()) {
        const std::size_t comma = std::min(joined.find(',', start), joined.size());
        if (comma > start) parts.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}
}  // namespace

int PackUseInfo::WorldsWith(const std::string& uuid) const {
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
        auto text = [&](std::size_t i) { return Text(args, i); };
        auto number = [&](std::size_t i) { return Number(args, i); };
        if (method == "onEntry") {
            InstalledItem item{text(0), text(1),   text(2), text(3),
                               text(4), number(5), text(6), text(7)};
            Post([item](InstalledContentClient& c) {
                if (c.OnEntry) c.OnEntry(item);
            });
        } else if (method == "onListed") {
            const int count = static_cast<int>(number(0));
            Post([count](InstalledContentClient& c) {
                if (c.OnListed) c.OnListed(count);
            });
        } else if (method == "onRemoved") {
            Post([folder = text(0)](InstalledContentClient& c) {
                if (c.OnRemoved) c.OnRemoved(folder);
            });
        } else if (method == "onState") {
            Post([archive = text(0), state = text(1)](InstalledContentClient& c) {
                if (c.OnState) c.OnState(archive, state);
            });
        } else if (method == "onPackNeeds") {
            Post([folder = text(0), uuid = text(1), kind = text(2), beta = Flag(args, 3),
                  name = text(4)](InstalledContentClient& c) {
                if (c.OnPackNeeds) c.OnPackNeeds(folder, uuid, kind, beta, name);
            });
        } else if (method == "onWorld") {
            WorldItem world{text(0), text(1), text(2), Split(text(3)), text(4)};
            Post([world](InstalledContentClient& c) { c.reading_.worlds.push_back(world); });
        } else if (method == "onUseRead") {
            Post([global = Split(text(0))](InstalledContentClient& c) {
                PackUseInfo use = std::move(c.reading_);
                c.reading_ = {};
                use.global = global;
                if (c.OnUse) c.OnUse(use);
            });
        } else if (method == "onSwitched") {
            Post([folder = text(0), world = text(1), on = Flag(args, 2),
                  count = static_cast<int>(number(3)),
                  missing = Split(text(4))](InstalledContentClient& c) {
                if (c.OnSwitched) c.OnSwitched(folder, world, on, count, missing);
            });
        } else if (method == "onSwitchFailed") {
            Post([folder = text(0), world = text(1), message = text(2)](InstalledContentClient& c) {
                if (c.OnSwitchFailed) c.OnSwitchFailed(folder, world, message);
            });
        } else if (method == "onRemoveFailed") {
            Post([folder = text(0), message = text(1)](InstalledContentClient& c) {
                if (c.OnRemoveFailed) c.OnRemoveFailed(folder, message);
            });
        }
    }
};

namespace {
// The listener the class was last given, so that a run of calls does not hand it over each time.
std::weak_ptr<native::Proxy>& LastListener() {
    static std::weak_ptr<native::Proxy> last;
    return last;
}
}  // namespace

InstalledContentClient::InstalledContentClient()
    : listener_(std::make_shared<Listener>(this, &engine::Engine::Current().MainThreadQueue())) {}

InstalledContentClient::~InstalledContentClient() {
    listener_->Cut();
    // Only our own: another client may be the one listening now.
    if (LastListener().lock() != std::static_pointer_cast<native::Proxy>(listener_)) return;
    LastListener().reset();
    if (native::Bridge::HasClass(ClassName)) {
        try {
            native::Bridge::CallStatic(ClassName, "SetListener",
                                       {std::shared_ptr<native::Proxy>()});
        } catch (const native::NativeError&) {
        }
    }
}

void InstalledContentClient::Listen() {
    const auto proxy = std::static_pointer_cast<native::Proxy>(listener_);
    if (LastListener().lock() == proxy) return;
    native::Bridge::CallStatic(ClassName, "SetListener", {proxy});
    LastListener() = proxy;
}

bool InstalledContentClient::Available() const { return native::Bridge::HasClass(ClassName); }

void InstalledContentClient::List(const std::string& languages) {
    if (!Available()) {
        engine::LogWarning(std::string("Installed content: no native class ") + ClassName +
                           "; nothing to list");
        if (OnListed) OnListed(0);
        return;
    }
    Listen();
    native::Bridge::CallStatic(ClassName, "List", {languages});
}

void InstalledContentClient::State(const std::string& archive) {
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
        if (!Available()) throw native::NativeError(std::string("no native class ") + ClassName);
        Listen();
        native::Bridge::CallStatic(ClassName, "Use", {folder});
    } catch (const native::NativeError& e) {
        engine::LogWarning(std::string("Installed content: ") + e.what() + "; no worlds to list");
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
        if (OnSwitchFailed)
            OnSwitchFailed(folder, world, "the installed content cannot be changed here");
    }
}
