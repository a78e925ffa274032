#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dorvane::cli {

// `dorvane list [options]`: prints the dated list of the chosen calendars, range, weekdays and
// locations, built by the same classes as the window, as text, HTML, RTF or styled HTML.
// Returns 0 on success, 2 after a usage error (one line on `err`), and 1 when a source could
// not be read (the list of the others is still printed, the problems go to `err`).
int runListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text `dorvane list --help` prints.
std::string listUsage();

}  // namespace dorvane::cli
