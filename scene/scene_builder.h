// Builds the one scene of the app from a pack, before the first frame: the core object, the ads
// objects, the canvas with every screen, then the container's injection and the scene start.
// Every screen is built here; only the My add-ons page makes its rows later, as its list arrives.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "scene/pack.h"

namespace scene {

struct SceneOptions {
    // The start-up locale code; empty: the system's language when the pack has it, else the
    // pack's fallback locale.
    std::string locale;
    // The system's POSIX locale ("pt_BR.UTF-8"); empty: read from the environment.
    std::string systemLocale;
};

// The scene could not be made (a missing binding, a screen builder's error). The message names
// what is wrong; the engine must not run then.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds and starts the scene in engine (whose scene must be empty). Throws SceneError.
void BuildScene(engine::Engine& engine, const Pack& pack, const SceneOptions& options = {});

// Scene object names the system and scripts rely on.
namespace names {
inline constexpr const char* core = "AppCore";
inline constexpr const char* ads = "AdsManager";
inline constexpr const char* keys = "AdmobKeysInitializer";
inline constexpr const char* installer = "GameInstaller";
inline constexpr const char* canvas = "Canvas";
inline constexpr const char* popups = "Popups";
}  // namespace names

}  // namespace scene
