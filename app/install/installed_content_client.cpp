/*
 * Sends list, state and remove requests to a native class and hands its reports to the client's
 * handlers. A request checks Available, lets Listen register this client's listener if another was
 * last given, then makes the native call. Reports return through Listener::Invoke, which posts a
 * closure for the main thread. LastListener is shared by all clients, so a request from one takes
 * the listening over from another.
 */
#include "app/install/installed_content_client.h"

#include <mutex>

#include "app/install/main_thread_listener.h"
#include "engine/engine.h"
#include "engine/log.h"

class InstalledContentClient::Listener : public MainThreadListener<InstalledContentClient> {
public:
    Listener(InstalledContentClient* owner, engine::CrossThreadQueue* queue)
        : MainThreadListener(ListenerInterface, "InstalledContentListener", owner, queue) {}

    // Arguments are read at once and captured by value, since args is only borrowed for this call.
    // An unlisted method name is ignored.
    void Invoke(const std::string& method, const native::Args& args) override {
        auto text = [&](std::size_t i) { return Text(args, i); };
        auto number = [&](std::size_t i) { return Number(args, i); };
        if (method == "onEntry") {
            // The order follows InstalledItem's fields; argument 5, the size, is the only number.
            InstalledItem item{text(0), text(1),   text(2), text(3),
                               text(4), number(5), text(6), text(7)};
            Post([item](InstalledContentClient& c) {
                // The handler is tested when the closure runs, so one set or cleared meanwhile
                // counts.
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
    // Weak, so the record does not keep a dead client's listener alive.
    static std::weak_ptr<native::Proxy> last;
    return last;
}
}  // namespace

InstalledContentClient::InstalledContentClient()
    : listener_(std::make_shared<Listener>(this, &engine::Engine::Current().MainThreadQueue())) {}

InstalledContentClient::~InstalledContentClient() {
    // Comes first because the native side may hold the shared listener longer than this client
    // lives.
    listener_->Cut();
    // Only our own: another client may be the one listening now.
    if (LastListener().lock() != std::static_pointer_cast<native::Proxy>(listener_)) return;
    LastListener().reset();
    if (native::Bridge::HasClass(ClassName)) {
        // An exception leaving a destructor would end the program, so a native error is dropped
        // here.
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
    // Recorded only after the call returns, so a registration that throws is tried again on the
    // next request.
    LastListener() = proxy;
}

bool InstalledContentClient::Available() const { return native::Bridge::HasClass(ClassName); }

void InstalledContentClient::List(const std::string& languages) {
    if (!Available()) {
        engine::LogWarning(std::string("Installed content: no native class ") + ClassName +
                           "; nothing to list");
        // Reports an empty list before List returns, so a caller waiting for the end gets it.
        if (OnListed) OnListed(0);
        return;
    }
    Listen();
    native::Bridge::CallStatic(ClassName, "List", {languages});
}

void InstalledContentClient::State(const std::string& archive) {
    // Unlike List and Remove, this gives no answer without the native class.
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
