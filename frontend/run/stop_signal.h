// SIGTERM and SIGINT end the app cleanly. The handler only records the signal; the drivers of the
// frame loop (the window, the script runner) look between frames, close the app as a user would
// (scene and engine destroyed, every preference already on disk) and exit with 128 + the signal,
// as a shell reports a process ended by it. The handler is reset on its first call, so a second
// signal ends the process at once should the app be stuck outside the frame loop.
#pragma once

#include <string>

namespace frontend {

// Installs the handlers for SIGTERM and SIGINT. Call before the window opens: the window system
// then leaves them alone.
void InstallStopSignals();
// The signal received since InstallStopSignals, 0 when none.
int StopSignal();
// "SIGTERM", "SIGINT", else "signal N".
std::string StopSignalName(int signal);
inline int StopExitCode(int signal) { return 128 + signal; }

}  // namespace frontend
