#pragma once

#include <CLI/App.hpp>

#include "app/cli/CommandGrammar.h"

namespace dorvane::cli {

// Adds `dorvane list [options]`: prints the dated list of the chosen calendars, range, weekdays
// and locations, built by the same classes as the window, as text, HTML, RTF or styled HTML.
// Exits with 0 on success, 2 after a usage error (one line on `err`), and 1 when a source could
// not be read (the list of the others is still printed, the problems go to `err`).
void addListCommand(CLI::App& root, Invocation& invocation);

}  // namespace dorvane::cli
