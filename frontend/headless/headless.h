// The headless frontend: the app under a script on the simulated clock, as fast as it goes.
#pragma once

#include <ostream>

#include "frontend/run/app_run.h"

namespace frontend {

// Runs the script headless on the simulated clock, transcript to out, messages to err. Returns
// the runner's exit code (0, 1, 2, 3), or 2 when the script file cannot be read.
int RunHeadless(const AppRun& run, std::ostream& out, std::ostream& err);

}  // namespace frontend
