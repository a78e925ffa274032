#pragma once

#include "app/cli/CommandLine.h"

namespace dorvane {

// Runs the window application with the options the command line gave (a settings file,
// calendar files and folders read in place of the configured sources for this run). Qt's
// own options in argv are left to Qt. Returns the exit status.
int runApplication(int argc, char** argv, const cli::WindowOptions& options);

}  // namespace dorvane
