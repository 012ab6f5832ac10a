/*
 * Runs the app's script on simulated time with the app's hooks, or returns 2 without one.
 */
#include "frontend/headless/headless.h"

namespace frontend {

int RunHeadless(const AppRun& run, std::ostream& out, std::ostream& err) {
    if (!run.script) {
        err << "maroway: --headless needs --script FILE\n";
        return 2;
    }
    return RunAppScript(run, AppScriptHooks(run), true, out, err);
}

}  // namespace frontend
