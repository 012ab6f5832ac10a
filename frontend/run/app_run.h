// One run of the real app: the pack, where it keeps its data, and how it is driven. main.cpp fills
// it from the command line; the headless and window frontends run it.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "frontend/run/script_runner.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"

namespace frontend {

struct AppRun {
    scene::Pack pack;
    scene::SceneOptions sceneOptions;
    engine::EngineOptions engine;                                  // paths and screen filled in
    std::optional<std::filesystem::path> script;                   // --script
    bool realtime = false;                                         // --realtime (window only)
    std::vector<std::pair<std::string, std::string>> adsProfiles;  // ("primary", "fill"), ...
    // Runs before each engine is made (first start and every restart): class registrations.
    std::function<void()> beforeStart;
};

// Seconds a rewarded test ad plays before its reward is earned (the window's ad counts the same).
inline constexpr double RewardedAdSeconds = 5;

// Every script hook for the real app: start (build the scene from the pack), the active page, the
// ad networks. The screenshot hook is the window's to add.
ScriptHooks AppScriptHooks(const AppRun& run);

// Runs run.script on the hooks a frontend made from AppScriptHooks, on the simulated clock or the
// real one, transcript to out, messages to err. Returns the runner's exit code (0, 1, 2, 3), or 2
// when the script file cannot be read.
int RunAppScript(const AppRun& run, ScriptHooks hooks, bool simulated, std::ostream& out,
                 std::ostream& err);

}  // namespace frontend
