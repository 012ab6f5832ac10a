// The installer bridge: the one place that touches add-on files and the native side of an
// installation. It copies a mod's add-on out of the packaged assets into the app's add-on folder
// and hands the copy to the native installer plugin (manual install) or to the content opener
// (automatic install); it can also fetch an add-on over the network first.
//
// All operations run on the main thread. The plugin reports on a thread of its own; those
// reports reach the handlers given to SetCallbacks on the main thread (see McPluginCallback).
// Errors raised on the native side are not caught here: they reach the engine's hook boundary,
// which logs them. A failure is logged once, where it happens (the plugin logs its own); the
// handlers only show it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/install/install_failure.h"
#include "engine/event.h"
#include "engine/fresh_start.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/web_request.h"
#include "platform/native/bridge.h"

class McPluginCallback;

class MinecraftPlugin : public engine::Component {
public:
    static constexpr const char* PluginClassName = "com.mcpe.mcplugin.PluginMinecraft";
    static constexpr const char* HostObjectName = "AddonInstaller";
    static constexpr const char* LastModNameKey = "lastModName";
    // The native side's add-on check, where it has one: static "Check"(path) gives the reason the
    // importer would refuse the file, empty when it would take it.
    static constexpr const char* AddonCheckClassName = "com.maroway.AddonCheck";
    // Engine time after the bridge is made by which the check's warnings are in the log.
    static constexpr float CheckDeadlineSeconds = 0.25f;
    // Starts that check for `engine`'s run before the bridge exists (the scene does as it builds,
    // with the setting it binds as packagedAddonsFolder), so the reads are done by the bridge's
    // deadline instead of holding up the frame that reaches it; the bridge takes it over when
    // made, or starts its own where none was started ahead.
    static void StartPackagedAddonCheck(engine::Engine& engine, const std::string& folder);

    // Progress of a running download, 0 to 1.
    engine::Event<float> OnDownloadProgress;
    // End of a download; true when the add-on file was written.
    engine::Event<bool> OnDownloadCompleted;

    // The bridge, made on first use on a new scene object "AddonInstaller". Once the bridge has
    // been destroyed nothing new is made and this returns null.
    static MinecraftPlugin* Instance();
    static bool IsDestroying() { return isDestroying; }

    // Registers the handlers of the plugin's reports; every call hands the plugin a new callback.
    void SetCallbacks(std::function<void()> OnSuccess, std::function<void(std::string)> OnError,
                      std::function<void()> OnWaiting = {});
    // What went wrong without stopping the install last reported as a success (an old copy of a
    // pack that could not be removed, and where it is), one a line; empty when nothing did. Set
    // before the success handler runs, cleared when an add-on is handed to the plugin.
    static const std::string& LastInstallWarnings() { return lastInstallWarnings; }

    bool CheckMcpeInstalled();
    bool CheckAppInstalled(const std::string& packageName);
    void OpenApp(const std::string& packageName);

    // Automatic install: fresh copy from the packaged assets, handed to the content opener.
    // modName is a file name (one path component).
    void AddModFromApp(const std::string& modName);
    // Manual install: fresh copy, handed to the plugin's "ApplyMod" under saveFileName. A copy
    // that cannot be made is reported through the registered error handler, so the waiting
    // popup closes.
    void AddModFromAppManually(const std::string& modName, const std::string& saveFileName);
    // Installs addonsPath + modName if present, else downloads url (http/https) there first.
    void AddModFromNetwork(const std::string& url, const std::string& modName);

    const std::string& PersistPath() const { return persistPath; }
    // The add-on folder, trailing slash included.
    const std::string& AddonsPath() const { return addonsPath; }

    // Settings of the download (size cap, time-outs, redirects); downloadTo is set per download.
    static engine::WebRequest::Options downloadOptions;
    // The bridge's setting, bound in the scene's container by the composition root.
    struct Settings {
        // Where the packaged add-ons are. Empty: the packaged assets folder + "/addons/". A pack
        // run from its sources has them built into a folder of its own.
        std::string packagedAddonsFolder;
    };
    // The packaged add-on folder in use (the bound setting), trailing slash included.
    std::string PackagedAddonsFolder() const;
    // Why the last copy from the packaged assets failed (Unknown after a copy that worked).
    InstallFailure LastCopyFailure() const { return lastCopyFailure; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void CallAddModNative(const std::string& modName, const std::string& saveFileName);
    // The copy from the packaged assets; false (and logged) when it could not be made.
    bool MoveToPersistFolderInternal(const std::string& modName);
    bool MoveModToPersistFolder(const std::string& modName);
    bool CheckDirectory();
    void DownloadMod(const std::string& url, const std::string& modName,
                     std::function<void(bool)> onComplete);
    engine::Routine FileDownloader(std::string url, std::string path,
                                   std::function<void(bool)> onComplete);

    void CheckPackagedAddons();
    static void StartCheck(engine::Engine& engine, const std::string& folder, bool ahead);
    static std::string PackagedAddonsFolderOf(const engine::Engine& engine,
                                              const std::string& setting);
    native::Value CallPlugin(const char* method, const native::Args& args = {});
    // Reports a failure of the bridge's own to the registered handler; logged here unless the
    // step that failed has logged it already (the result page shows it, it does not log it).
    void ReportError(const std::string& message, bool logged = false);

    std::shared_ptr<native::Object> minecraftPlugin;
    std::string persistPath;
    std::string addonsPath;
    // The callback handed to the plugin last; the bridge reports its own failures through it.
    std::shared_ptr<McPluginCallback> callbacks;
    InstallFailure lastCopyFailure = InstallFailure::Unknown;
    std::string lastCopyError;

    static bool isDestroying;
    static std::string lastInstallWarnings;
    static engine::Ref<MinecraftPlugin> instance;
    // Class-wide state starts afresh with each engine, as it would in a new process.
    static const engine::FreshStart freshStart;
};
