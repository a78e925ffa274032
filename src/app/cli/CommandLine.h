#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::cli {

// Exit statuses of the commands.
inline constexpr int kSuccess = 0;
inline constexpr int kSourceFailed = 1;  // a source could not be read; the rest was printed
inline constexpr int kUsageError = 2;

// Runs the command named by args[0] ("calendars", "list", "help") and returns its exit status;
// none when args name no command, so the caller opens the window.
std::optional<int> runCommand(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err);

// The text `dorvane --help` prints.
std::string usage();

}  // namespace dorvane::cli
