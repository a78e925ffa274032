#pragma once

namespace dorvane {

// Runs the window application: `--settings FILE` chooses the settings file and each
// `--source PATH` a calendar file or folder read in place of the configured sources for this
// run. Returns the exit status.
int runApplication(int argc, char** argv);

}  // namespace dorvane
