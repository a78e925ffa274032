#include "app/cli/CommandLine.h"

#include <ostream>

#include "app/cli/CalendarsCommand.h"
#include "app/cli/ListCommand.h"

namespace dorvane::cli {

std::string usage() {
    return "Usage: dorvane [--source PATH]...          open the window\n"
           "       dorvane calendars [--source PATH]... [--settings FILE]\n"
           "                                           print each calendar's title and identifier\n"
           "       dorvane list [--source PATH]... [--calendar NAME]... [--from YYYY-MM-DD]\n"
           "                    [--to YYYY-MM-DD | --months N] [--weekdays sun,mon,...]\n"
           "                    [--location TEXT]... [--format text|html|rtf|styled-html]\n"
           "                    [--settings FILE]\n"
           "                                           print the dated list of events\n"
           "                                           (dorvane list --help tells more)\n"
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
    if (command == "list") return runListCommand(rest, out, err);
    return std::nullopt;
}

}  // namespace dorvane::cli
