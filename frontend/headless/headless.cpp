#include "frontend/headless/headless.h"

#include <string>
#include <utility>

namespace frontend {

int RunHeadless(const AppRun& run, std::ostream& out, std::ostream& err) {
    if (!run.script) {
        err << "maroway: --headless needs --script FILE\n";
        return 2;
    }
    std::string text;
    if (const std::string error = ReadScriptFile(*run.script, text); !error.empty()) {
        err << error << "\n";
        return 2;
    }
    ScriptRunOptions options;
    options.engine = run.engine;
    options.engine.simulated = true;
    options.scriptName = run.script->string();
    options.adsProfiles = run.adsProfiles;
    ScriptRunner runner(std::move(options), AppScriptHooks(run), out, err);
    return runner.Run(text);
}

}  // namespace frontend
