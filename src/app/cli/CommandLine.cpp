#include "app/cli/CommandLine.h"

#include <ostream>

#include "app/cli/CalendarsCommand.h"

namespace dorvane::cli {

std::string usage() {
    return "Usage: dorvane [--source PATH]...          open the window\n"
           "       dorvane calendars [--source PATH]... [--settings FILE]\n"
           "                                           print each calendar's title and identifier\n"
           "       dorvane --help                      show this text\n"
           "\n"
           "--source PATH    read this .ics file or calendar folder instead of the configured\n"
           "                 sources (repeatable)\n"
           "--settings FILE  use this settings file instead of the default one\n";
}

std::optional<int> runCommand(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err) {
    if (args.empty()) return std::nullopt;
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << usage();
        return kSuccess;
    }
    if (command == "calendars") return runCalendarsCommand(rest, out, err);
    return std::nullopt;
}

}  // namespace dorvane::cli
