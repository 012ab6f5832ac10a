#include "desktop/native_classes.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "desktop/addon_check.h"
#include "desktop/addon_import_class.h"
#include "desktop/desktop_apps.h"
#include "desktop/import_worker.h"
#include "desktop/installed_content_class.h"
#include "desktop/worker_class.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/native/bridge.h"
#include "platform/native/report.h"

namespace desktop {

namespace fs = std::filesystem;
using native::Args;
using native::Bridge;
using native::NativeError;
using native::Value;
namespace reports = native::plugin_callback;

namespace {

// The plugin's imports, one after another, reported to the callback set last.
WorkerClass<ImportWorker> plugin([] {
    ImportOptions options = ImportWorker::Options(plugin.Settings());
    options.lockWaiting = [] { plugin.Tell(reports::Waiting{}); };
    return std::make_unique<ImportWorker>(std::move(options));
});

void Observe(const std::string& kind, const std::string& detail) {
    if (auto* engine = engine::Engine::CurrentOrNull()) engine->Observe(kind, detail);
}

void Report(const ImportResult& result, const std::string& archive, const fs::path& games) {
    const auto callback = plugin.Listener();
    if (result.ok) {
        for (const auto& pack : result.packs) engine::LogInfo("Import: " + DescribeInstalled(pack));
    }
    if (!callback) {
        engine::LogWarning("Import of " + archive + " finished with no callback registered: " +
                           (result.ok ? std::string("success") : result.error));
        return;
    }
    if (result.ok) {
        // What went wrong without stopping the import travels with the success, one a line (the
        // importer escapes control characters in its texts, so a line break is a new warning).
        std::string warnings;
        for (const auto& warning : result.warnings)
            warnings += (warnings.empty() ? "" : "\n") + warning;
        if (warnings.empty())
            callback->Invoke(reports::Success::kMethod, {});
        else
            native::Send(*callback, reports::Success{std::move(warnings)});
    } else {
        // A missing games folder is told by where it was looked for: all a window user can check.
        const std::string tag = ImportFailureTag(result, games);
        const bool missing = tag == "games-folder-missing" && !games.empty();
        native::Send(*callback,
                     reports::Error{"[" + tag + "] " + (missing ? games.string() : result.error)});
    }
}

Value ApplyMod(const Args& args) {
    const std::string path = Bridge::StringArg(args, 0, "ApplyMod");
    const std::string saveName = Bridge::StringArg(args, 1, "ApplyMod");
    Bridge::StringArg(args, 2, "ApplyMod");  // the content-provider authority: files are local here
    const fs::path games = plugin.GamesDir();
    plugin.Submit([&](ImportWorker& worker) {
        worker.Submit(path, saveName, {.finished = [path, games](const ImportResult& result) {
                          Report(result, path, games);
                      }});
    });
    return {};
}

void OpenApp(const std::string& id) {
    const auto entry = DesktopApps::FindDesktopEntry(id);
    if (!entry) throw NativeError("OpenAppByName: no installed app \"" + id + "\"");
    if (plugin.Settings().headless) {
        Observe("open-app", id);
        return;
    }
    const std::string file = entry->filename().string();
    // "--" before the operands: neither launcher takes them as options.
    std::string error = DesktopApps::FindProgram("gtk-launch")
                            ? DesktopApps::Spawn({"gtk-launch", "--", file})
                            : DesktopApps::Spawn({"gio", "launch", "--", entry->string()});
    if (!error.empty()) throw NativeError("OpenAppByName: " + error);
    Observe("open-app", id);
}

// The app that would open the file, when it is another one than this: this app's own entry
// (the importer) or no handler at all means the file is ours to install.
std::optional<DesktopApps::Handler> OtherHandler(const std::string& path) {
    auto handler = DesktopApps::DefaultHandler(DesktopApps::AddonMimeType(path));
    if (handler && DesktopApps::IsThisApp(*handler)) return std::nullopt;
    return handler;
}

Value FindHandler(const Args& args) {
    Bridge::ObjectArg(args, 0, "FindHandler");
    const auto handler = OtherHandler(Bridge::StringArg(args, 1, "FindHandler"));
    return handler ? handler->name : std::string();
}

// Hands the file to the app that handles its type and returns that app's name. Without another
// app to take it nothing is started and the result is empty: the caller installs the file itself.
Value OpenContent(const Args& args) {
    Bridge::ObjectArg(args, 0, "OpenContent");
    const std::string& path = Bridge::StringArg(args, 1, "OpenContent");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw NativeError("OpenContent: no file \"" + path + "\"");
    const auto handler = OtherHandler(path);
    if (!handler) return std::string();
    Observe("open-content", path + " with " + handler->id);
    if (plugin.Settings().headless) return handler->name;
    if (!DesktopApps::HasDisplay())
        throw NativeError("OpenContent: no display to open " + handler->name + " on");
    // Absolute, so the path can never read as an option of the launcher.
    const std::string file = fs::absolute(path).string();
    const std::string error =
        DesktopApps::FindProgram("gio")
            ? DesktopApps::Spawn({"gio", "launch", "--", handler->entry.string(), file})
        : DesktopApps::FindProgram("gtk-launch")
            ? DesktopApps::Spawn({"gtk-launch", "--", handler->id, file})
            : DesktopApps::Spawn({"xdg-open", file});
    if (!error.empty()) throw NativeError("OpenContent: " + error);
    return handler->name;
}

}  // namespace

// The importer's texts carry the system's error text; a folder that cannot be written or a full
// disk is also looked at directly, for a message worded otherwise.
std::string ImportFailureTag(const ImportResult& result, const fs::path& games) {
    std::error_code ec;
    if (games.empty() || !fs::exists(fs::symlink_status(games, ec))) return "games-folder-missing";
    auto says = [&](int err) { return result.error.find(std::strerror(err)) != std::string::npos; };
    if (says(ENOSPC) || says(EDQUOT)) return "no-space";
    if (says(EACCES) || says(EPERM) || says(EROFS)) return "no-permission";
    if (fs::is_directory(games, ec)) {
        if (::access(games.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS))
            return "no-permission";
        struct statvfs disk {};
        if (::statvfs(games.c_str(), &disk) == 0 && disk.f_bavail == 0) return "no-space";
    }
    return "refused";
}

void RegisterNativeClasses(const DesktopSettings& settings) {
    UnregisterNativeClasses();
    plugin.Begin(settings);

    native::ClassDefinition pluginClass;
    pluginClass.constructor = [](const Args&) {
        return std::make_shared<native::Object>(kPluginClassName);
    };
    pluginClass.staticMethods["Init"] = [](const Args& args) -> Value {
        Bridge::ObjectArg(args, 0, "Init");
        return {};
    };
    pluginClass.staticMethods["SetCallbacks"] =
        plugin.ProxySetter("SetCallbacks", "callback", kPluginCallbackInterface);
    pluginClass.staticMethods["ApplyMod"] = ApplyMod;
    pluginClass.staticMethods["IsMcpeInstalled"] = [](const Args&) -> Value {
        std::error_code ec;
        return fs::is_directory(plugin.GamesDir(), ec);
    };
    pluginClass.staticMethods["IsAppInstalled"] = [](const Args& args) -> Value {
        return DesktopApps::FindDesktopEntry(Bridge::StringArg(args, 0, "IsAppInstalled"))
            .has_value();
    };
    pluginClass.staticMethods["OpenAppByName"] = [](const Args& args) -> Value {
        OpenApp(Bridge::StringArg(args, 0, "OpenAppByName"));
        return {};
    };
    plugin.Register(kPluginClassName, std::move(pluginClass));

    native::ClassDefinition opener;
    opener.staticMethods["OpenContent"] = OpenContent;
    opener.staticMethods["FindHandler"] = FindHandler;
    plugin.Register(settings.contentOpenerClassName, std::move(opener));

    native::ClassDefinition check;
    check.staticMethods["Check"] = [](const Args& args) -> Value {
        // Structure and manifests only: the app asks at every start, so nothing is inflated.
        return CheckAddon(Bridge::StringArg(args, 0, "Check"), plugin.Settings().limits, false)
            .error;
    };
    plugin.Register(kAddonCheckClassName, std::move(check));
    RegisterInstalledContentClass(settings);
    RegisterAddonImportClass(settings);
}

void UnregisterNativeClasses() {
    plugin.Unregister();
    UnregisterInstalledContentClass();
    UnregisterAddonImportClass();
}

}  // namespace desktop
