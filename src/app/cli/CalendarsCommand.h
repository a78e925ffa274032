#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dorvane::cli {

// `dorvane calendars [--source PATH]... [--settings FILE]`: one line per calendar, its title
// and identifier separated by a tab.
int runCalendarsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dorvane::cli
