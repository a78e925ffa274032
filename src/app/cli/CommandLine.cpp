#include "app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "app/ProgramIdentity.h"
#include "app/cli/CalendarsCommand.h"
#include "app/cli/CommandGrammar.h"
#include "app/cli/ListCommand.h"
#include "output/DisplayTextStream.h"
#ifdef DORVANE_HAVE_CALDAV
#include "app/cli/AccountsCommand.h"
#endif

namespace dorvane::cli {
namespace {

// The root of the grammar: the window's options and paths, and every command under it.
std::unique_ptr<CLI::App> makeGrammar(Invocation& invocation) {
    auto root = std::make_unique<CLI::App>(
        "Turns the events of chosen calendars into a dated list to paste elsewhere. Without a "
        "command, opens the window.",
        "dorvane");
    addHelpAndVersion(*root);
    root->allow_extras();
    root->require_subcommand(0, 1);
    addCommonOptions(*root, invocation.window.common);
    root->add_option_function<std::vector<std::string>>(
            "PATH",
            [&invocation](const std::vector<std::string>& paths) {
                auto& sources = invocation.window.common.sources;
                sources.insert(sources.end(), paths.begin(), paths.end());
                auto& opened = invocation.window.opened;
                opened.insert(opened.end(), paths.begin(), paths.end());
            },
            "open the window with these .ics files or calendar folders as sources for this run")
        ->type_name("")
        ->check([](const std::string& path) {
            // A missing file named as files are ("x.ics", "folder/x") is the window's to
            // report; any other word that is no path is a mistyped command.
            std::error_code error;
            const std::filesystem::path named(path);
            const bool namesAFile = path.find('/') != std::string::npos ||
                                    named.extension() == ".ics" || named.extension() == ".ICS";
            if (!namesAFile && !std::filesystem::exists(path, error)) {
                throw UsageError("'" + path +
                                 "' is neither a command nor a calendar file or folder");
            }
            return std::string();
        });
    addValueOption(*root, "--screenshot", "FILE", "", [&invocation](const std::string& file) {
        invocation.window.screenshotFile = file;
    })->group("");  // a debugging aid, left out of the help

    CLI::App& help = addCommand(*root, "help", "show this text", invocation);
    whenChosen(help, invocation, [](std::ostream& out, std::ostream&) {
        out << usage();
        return kSuccess;
    });
    addCalendarsCommand(*root, invocation);
    addListCommand(*root, invocation);
#ifdef DORVANE_HAVE_CALDAV
    addAccountsCommands(*root, invocation);
#endif
    root->footer("`dorvane COMMAND --help` describes a command's options.");
    return root;
}

// "dorvane list", the words that named the deepest command given.
std::string commandPath(const CLI::App& root) {
    std::string path = root.get_name();
    const CLI::App* app = &root;
    while (!app->get_subcommands().empty()) {
        app = app->get_subcommands().front();
        path += ' ' + app->get_name();
    }
    return path;
}

// The line that tells a usage error: the command given, what is wrong, where help is.
std::string usageLine(const CLI::App& root, const std::string& message) {
    const std::string path = commandPath(root);
    return path + ": " + message + " (see " + path + " --help)\n";
}

// CLI11's failure message (the hook App::exit calls): a parse error in the words of the rest
// of the program. CLI11's errors carry no fields, only their text, which starts with the
// option's name where one is named.
std::string failureMessage(const CLI::App* root, const CLI::Error& error) {
    const std::string what = error.what();
    std::string message = what;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        message = "option " + what.substr(0, what.find(':')) + " needs a value";
    } else if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
        if (const auto at = what.find(" excludes "); at != std::string::npos) {
            message =
                what.substr(0, at) + " and " + what.substr(at + 10) + " cannot be used together";
        }
    }
    return usageLine(*root, message);
}

// The first argument the grammar did not take, as a one-line message; empty when none.
std::string leftOver(const CLI::App& root) {
    const std::vector<std::string> rest = root.remaining(true);
    if (rest.empty()) return {};
    const std::string& first = rest.front();
    if (first.starts_with('-')) return "unknown option '" + first + "'";
    return "unexpected argument '" + first + "'";
}

}  // namespace

std::string usage() {
    Invocation invocation;
    return makeGrammar(invocation)->help();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::optional<int> runCommand(const std::vector<std::string>& args, std::ostream& shownOut,
                              std::ostream& shownErr, WindowOptions* window) {
    // Whatever a command prints may quote a file or a server: nothing of it acts on the
    // terminal.
    DisplayTextStream out(shownOut);
    DisplayTextStream err(shownErr);
    Invocation invocation;
    const auto root = makeGrammar(invocation);
    root->failure_message(failureMessage);
    auto usageError = [&](const std::string& message) {
        err << usageLine(*root, message);
        return kUsageError;
    };
    try {
        // CLI11 takes the arguments last first.
        root->parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        out << root->help();  // the help of the command given, if any
        return kSuccess;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return kSuccess;
    } catch (const CLI::Error& error) {
        root->exit(error, out, err);
        return kUsageError;
    } catch (const UsageError& error) {
        return usageError(error.what());
    }
    if (const std::string message = leftOver(*root); !message.empty()) return usageError(message);

    if (invocation.command) return invocation.command(out, err);
    if (window) *window = invocation.window;
    return std::nullopt;
}

}  // namespace dorvane::cli
