/*
 * Exposes add-on importing as a native bridge class whose results come back as reports, not as
 * return values. Import queues a path on the panel's worker, and the worker's callbacks become
 * Started and Progress reports, then Finished sends the outcome. The file-wide panel object ties
 * this together: it holds the settings, hands jobs to the worker and passes reports to the
 * listener.
 */
#include "desktop/addon_import_class.h"

#include <memory>
#include <string>
#include <utility>

#include "desktop/addon_importer.h"
#include "desktop/import_worker.h"
#include "desktop/installed_content_class.h"
#include "desktop/safe_path.h"
#include "desktop/worker_class.h"
#include "platform/native/bridge.h"

namespace desktop {

using native::Args;
using native::Bridge;
using native::Value;
namespace reports = native::addon_import;

namespace {

// The panel's imports, one after another, on an import worker of its own as the plugin's are.
WorkerClass<ImportWorker> panel([] {
    return std::make_unique<ImportWorker>(ImportWorker::Options(panel.Settings()));
});

// A successful import sends one Pack report per pack and then the closing Finished report, so a
// listener has the details before the end. A failed one sends only Finished, with the error text
// in lines.
void Finished(const std::string& path, const ImportResult& result) {
    std::string lines;
    if (result.ok) {
        for (const auto& pack : result.packs) {
            // The separator goes before each pack but the first, so two packs give two lines with
            // no newline at the end.
            lines += (lines.empty() ? "" : "\n") + DescribeInstalled(pack);
            panel.Tell(reports::Pack{.path = path,
                                     .kind = KindKey(pack.kind),
                                     .name = Printable(pack.name),
                                     .version = Printable(pack.version),
                                     .replaced = pack.replaced,
                                     .previousVersion = Printable(pack.previousVersion)});
        }
    } else {
        lines = result.error;
    }
    panel.Tell(reports::Finished{.path = path, .ok = result.ok, .lines = lines});
}

Value Import(const Args& args) {
    const std::string path = Bridge::StringArg(args, 0, "Import");
    ImportWorker::Listener listener;
    // Each callback keeps its own copy of path, since the local one is gone once this method
    // returns.
    listener.started = [path] { panel.Tell(reports::Started{path}); };
    listener.progress = [path](std::uint64_t done, std::uint64_t total) {
        panel.Tell(reports::Progress{.path = path,
                                     .done = static_cast<long long>(done),
                                     .total = static_cast<long long>(total)});
    };
    listener.finished = [path](const ImportResult& result) { Finished(path, result); };
    panel.Submit([&](ImportWorker& worker) { worker.Submit(path, "", std::move(listener)); });
    return {};
}

}  // namespace

void RegisterAddonImportClass(const DesktopSettings& settings) {
    panel.Begin(settings);
    native::ClassDefinition import;
    import.staticMethods["SetListener"] =
        panel.ProxySetter("SetListener", "listener", kAddonImportListener);
    import.staticMethods["Import"] = Import;
    // Main thread, as the settings are only read there.
    import.staticMethods["TakeOpenedFiles"] =
        [](const Args&)
            ->Value {
                // Hands over the list and leaves an empty one behind, so a second call does not
                // return the same files again.
                return std::exchange(panel.Settings().openedFiles, {});
};
panel.Register(kAddonImportClassName, std::move(import));
}  // namespace desktop

void UnregisterAddonImportClass() { panel.Unregister(); }

}  // namespace desktop
