#pragma once

// The pieces the commands build the command line's grammar from (on CLI11). Each command adds
// itself to the root with addCommand(), declares its options there, and says with
// whenChosen() what runs when it is given.

#include <CLI/App.hpp>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"

namespace dorvane::cli {

// What a chosen command runs: prints to `out`, reports to `err`, returns the exit status.
using CommandAction = std::function<int(std::ostream& out, std::ostream& err)>;

// Everything the arguments set while they are parsed.
struct Invocation {
    // `--source`, `--settings` and the window's paths, wherever they stand on the line.
    WindowOptions window;
    // The chosen command; empty when the arguments ask for the window.
    CommandAction command;
};

// A bad value, thrown by an option's conversion: reported as one line and exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds the command `name` under `parent` with `--help`, `--version` and the common options
// (`--source`, `--settings`), which fill `invocation.window.common`.
CLI::App& addCommand(CLI::App& parent, const std::string& name, const std::string& description,
                     Invocation& invocation);

// Adds `--source PATH` (repeatable) and `--settings FILE` to `app`.
void addCommonOptions(CLI::App& app, CommonOptions& options);

// Makes `action` the command that runs when `command` is given.
void whenChosen(CLI::App& command, Invocation& invocation, CommandAction action);

// Adds an option that takes one value (`--name VALUE`); given again, the last value counts.
// `take` receives the value and may throw a UsageError for a bad one.
CLI::Option* addValueOption(CLI::App& app, const std::string& name, const std::string& valueName,
                            const std::string& description,
                            const std::function<void(const std::string&)>& take);

// Adds an option given any number of times, one value each time (`--name VALUE`); `take`
// receives the values in the order given.
CLI::Option* addRepeatableOption(CLI::App& app, const std::string& name,
                                 const std::string& valueName, const std::string& description,
                                 const std::function<void(const std::vector<std::string>&)>& take);

// Adds `--help` and `--version` to `app` and sets how its help is laid out.
void addHelpAndVersion(CLI::App& app);

}  // namespace dorvane::cli
