#pragma once

#include <CLI/App.hpp>

#include "app/cli/CommandGrammar.h"

namespace dorvane::cli {

// Adds `dorvane calendars [--source PATH]... [--settings FILE]`: one line per calendar, its
// title and identifier separated by a tab.
void addCalendarsCommand(CLI::App& root, Invocation& invocation);

}  // namespace dorvane::cli
