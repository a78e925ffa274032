#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/CommonOptions.h"

namespace dorvane::cli {

// Exit statuses of the commands.
inline constexpr int kSuccess = 0;
inline constexpr int kSourceFailed = 1;  // a source could not be read; the rest was printed
inline constexpr int kNoDisplay = 1;     // the window was asked for but there is no display
inline constexpr int kUsageError = 2;

// What the window is opened with: the calendar files and folders of the `--source` options
// (in the order given), then those given without an option, and the settings file.
struct WindowOptions {
    CommonOptions common;
    // The files and folders given without an option (as a file manager's "Open With" gives
    // them), also among the sources: their calendars are ticked once listed.
    std::vector<std::filesystem::path> opened;
    // A debugging aid: the main window is saved as an image into this file when the
    // application quits.
    std::optional<std::filesystem::path> screenshotFile;
};

// Parses the arguments (the program's name left out) and runs the command they name
// ("calendars", "list", "help"), or prints the help or version asked for, or reports a usage
// error on `err` in one line; returns the exit status. None when the arguments ask for the
// window: `window`, when given, then holds its options. What reaches `out` and `err` carries no
// control character but tab and line feed (see DisplayTextStream).
std::optional<int> runCommand(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err, WindowOptions* window = nullptr);

// The text `dorvane --help` prints.
std::string usage();

}  // namespace dorvane::cli
