// The app's way to the installed content of the games folder: the native class
// com.maroway.InstalledContent called by name, and a listener (interface
// com.maroway.InstalledContentListener) whose reports, made on the native side's thread, are
// carried to the main thread through the engine's cross-thread queue before the handlers run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/native/bridge.h"
#include "platform/native/installed_content_interface.h"

struct InstalledItem {
    std::string kind;    // resource, behavior, skin, world_template, world
    std::string folder;  // "resource_packs/Caves"
    std::string name;
    std::string version;  // empty when unknown
    std::string uuid;
    std::int64_t size = 0;  // bytes on disk
    std::string icon;       // a picture's path, empty without one
    std::string problem;    // why the pack is broken, empty when fine
};

// A world and the packs it has on.
struct WorldItem {
    std::string folder;  // under minecraftWorlds
    std::string name;
    std::string icon;                // world_icon.jpeg's path, empty without one
    std::vector<std::string> packs;  // uuids on, behaviour and resource packs
    std::string problem;             // a pack list that cannot be read
};

// Which worlds have which packs on, and which resource packs are on for every world.
struct PackUseInfo {
    std::vector<WorldItem> worlds;
    std::vector<std::string> global;

    // The worlds that have `uuid` on.
    int WorldsWith(const std::string& uuid) const;
    bool Global(const std::string& uuid) const;
};

class InstalledContentClient {
public:
    static constexpr const char* ClassName = native::installed_content::kClassName;
    static constexpr const char* ListenerInterface = native::installed_content::kListener;

    // Main thread of a running engine. The handlers run on the main thread.
    InstalledContentClient();
    ~InstalledContentClient();
    InstalledContentClient(const InstalledContentClient&) = delete;
    InstalledContentClient& operator=(const InstalledContentClient&) = delete;

    std::function<void(const InstalledItem&)> OnEntry;
    std::function<void(int count)> OnListed;
    std::function<void(const std::string& folder)> OnRemoved;
    std::function<void(const std::string& folder, const std::string& message)> OnRemoveFailed;
    // state: "update" (an older version is installed), "installed", or "".
    std::function<void(const std::string& archive, const std::string& state)> OnState;
    // The answers to Use: the named pack's needs (when installed), then the use of every pack.
    std::function<void(const std::string& folder, const std::string& uuid, const std::string& kind,
                       bool needsExperiments, const std::string& name)>
        OnPackNeeds;
    std::function<void(const PackUseInfo& use)> OnUse;
    // The answers to Switch; `missing`: uuids of dependencies that are not installed.
    std::function<void(const std::string& folder, const std::string& world, bool on, int switched,
                       const std::vector<std::string>& missing)>
        OnSwitched;
    std::function<void(const std::string& folder, const std::string& world,
                       const std::string& message)>
        OnSwitchFailed;

    // False when the native side has no such class (it is logged once): nothing will be reported.
    bool Available() const;
    // languages: .lang names tried first, comma-separated ("pt_BR").
    void List(const std::string& languages);
    void Remove(const std::string& folder);
    // How an add-on file stands against what is installed; answered by OnState.
    void State(const std::string& archive);
    // Which worlds have which packs on; `folder` ("behavior_packs/Golem", or empty) names a pack
    // whose needs are told first.
    void Use(const std::string& folder);
    // The pack at `folder` on or off in `world` (its folder), or for every world when it is empty.
    void Switch(const std::string& folder, const std::string& world, bool on);

    class Listener;

private:
    void Listen();

    std::shared_ptr<Listener> listener_;
    PackUseInfo reading_;  // the worlds of a Use while they arrive
};
