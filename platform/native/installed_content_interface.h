// The installed-content class and its listener, as the native side and the app's My add-ons page
// both know them: the names, and each report with its fields in the order they cross the bridge.
//   "SetListener"(proxy of kListener)
//   "List"(languages)  languages: comma-separated .lang names tried first ("pt_BR"); a new List
//                      stops one still running
//   "Remove"(folder)   folder as "resource_packs/Caves"
//   "State"(archive)   how an add-on file stands against what is installed
//   "Use"(folder)      which worlds have which packs on; folder (may be empty) names a pack whose
//                      needs are told first
//   "Switch"(folder, world, on)  a pack on or off in a world (its folder under minecraftWorlds),
//                      or for every world when world is empty
// Work runs on a thread of its own, one request after another; the reports come from that thread:
// an Entry per pack then Listed; Removed or RemoveFailed; State; PackNeeds, a World per world then
// UseRead; Switched or SwitchFailed. A kind is resource, behavior, skin, world_template or world;
// lists of uuids travel as lists (a uuid read from a file may hold any character).
#pragma once

#include <string>
#include <tuple>

#include "platform/native/bridge.h"

namespace native::installed_content {

inline constexpr const char* kClassName = "com.maroway.InstalledContent";
inline constexpr const char* kListener = "com.maroway.InstalledContentListener";

struct Entry {
    static constexpr const char* kMethod = "onEntry";
    std::string kind;
    std::string folder;  // "resource_packs/Caves"
    std::string name;
    std::string version;  // empty when unknown
    std::string uuid;
    long long size = 0;   // bytes on disk
    std::string icon;     // a picture's path, empty without one
    std::string problem;  // why the pack is broken, empty when fine
    static constexpr auto Fields() {
        return std::tuple{&Entry::kind, &Entry::folder, &Entry::name, &Entry::version,
                          &Entry::uuid, &Entry::size,   &Entry::icon, &Entry::problem};
    }
};

// The end of a list that was not cancelled by a newer one.
struct Listed {
    static constexpr const char* kMethod = "onListed";
    long long count = 0;
    static constexpr auto Fields() { return std::tuple{&Listed::count}; }
};

struct Removed {
    static constexpr const char* kMethod = "onRemoved";
    std::string folder;
    std::string trashed;  // where the pack went
    static constexpr auto Fields() { return std::tuple{&Removed::folder, &Removed::trashed}; }
};

struct RemoveFailed {
    static constexpr const char* kMethod = "onRemoveFailed";
    std::string folder;
    std::string message;
    static constexpr auto Fields() {
        return std::tuple{&RemoveFailed::folder, &RemoveFailed::message};
    }
};

struct State {
    static constexpr const char* kMethod = "onState";
    std::string archive;
    std::string state;  // "update" (an older version is installed), "installed", or ""
    static constexpr auto Fields() { return std::tuple{&State::archive, &State::state}; }
};

// What the pack Use named needs, told first when it is installed.
struct PackNeeds {
    static constexpr const char* kMethod = "onPackNeeds";
    std::string folder;
    std::string uuid;
    std::string kind;
    bool needsExperiments = false;
    std::string name;
    static constexpr auto Fields() {
        return std::tuple{&PackNeeds::folder, &PackNeeds::uuid, &PackNeeds::kind,
                          &PackNeeds::needsExperiments, &PackNeeds::name};
    }
};

struct World {
    static constexpr const char* kMethod = "onWorld";
    std::string folder;  // under minecraftWorlds
    std::string name;
    std::string icon;     // world_icon.jpeg's path, empty without one
    StringList packs;     // uuids on, behaviour and resource packs
    std::string problem;  // a pack list that cannot be read
    static constexpr auto Fields() {
        return std::tuple{&World::folder, &World::name, &World::icon, &World::packs,
                          &World::problem};
    }
};

// The end of a Use: the resource packs on for every world, and how many worlds came.
struct UseRead {
    static constexpr const char* kMethod = "onUseRead";
    StringList global;
    long long worlds = 0;
    static constexpr auto Fields() { return std::tuple{&UseRead::global, &UseRead::worlds}; }
};

struct Switched {
    static constexpr const char* kMethod = "onSwitched";
    std::string folder;
    std::string world;  // empty: every world
    bool on = false;
    long long switched = 0;  // packs switched, the pack and what it needs
    StringList missing;      // uuids of dependencies that are not installed
    static constexpr auto Fields() {
        return std::tuple{&Switched::folder, &Switched::world, &Switched::on, &Switched::switched,
                          &Switched::missing};
    }
};

struct SwitchFailed {
    static constexpr const char* kMethod = "onSwitchFailed";
    std::string folder;
    std::string world;
    std::string message;
    static constexpr auto Fields() {
        return std::tuple{&SwitchFailed::folder, &SwitchFailed::world, &SwitchFailed::message};
    }
};

}  // namespace native::installed_content
