#include "app/cli/CommandGrammar.h"

#include <CLI/CLI.hpp>

#include "app/ProgramIdentity.h"

namespace dorvane::cli {
namespace {

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kNameColumn = 24;

// `text` with its words wrapped into lines of at most `width` characters (longer words keep a
// line of their own); line breaks already there are kept.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string result;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            result += '\n';
            lineLength = 0;
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::size_t length = end - at;
        if (lineLength > 0 && lineLength + 1 + length > width) {
            result += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            result += ' ';
            ++lineLength;
        }
        result.append(text, at, length);
        lineLength += length;
        at = end;
    }
    return result;
}

// CLI11's layout with the descriptions wrapped to the width of a terminal.
class WrappingFormatter : public CLI::Formatter {
public:
    WrappingFormatter() { column_width(kNameColumn); }
    std::string make_option_desc(const CLI::Option* option) const override {
        return wrapped(Formatter::make_option_desc(option), kHelpWidth - kNameColumn);
    }
    std::string make_description(const CLI::App* app) const override {
        return wrapped(Formatter::make_description(app), kHelpWidth);
    }
    std::string make_footer(const CLI::App* app) const override {
        return wrapped(Formatter::make_footer(app), kHelpWidth);
    }
};

}  // namespace

void addHelpAndVersion(CLI::App& app) {
    app.set_help_flag("-h,--help", "show this text and exit");
    app.set_version_flag("--version", "dorvane " + programVersion(), "show the version and exit");
    app.formatter(std::make_shared<WrappingFormatter>());
}

CLI::Option* addValueOption(CLI::App& app, const std::string& name, const std::string& valueName,
                            const std::string& description,
                            const std::function<void(const std::string&)>& take) {
    return app.add_option_function<std::string>(name, take, description)
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* addRepeatableOption(CLI::App& app, const std::string& name,
                                 const std::string& valueName, const std::string& description,
                                 const std::function<void(const std::vector<std::string>&)>& take) {
    return app.add_option_function<std::vector<std::string>>(name, take, description)
        ->type_name(valueName)
        ->allow_extra_args(false);
}

void addCommonOptions(CLI::App& app, CommonOptions& options) {
    addRepeatableOption(app, "--source", "PATH",
                        "read this .ics file or calendar folder instead of the configured "
                        "sources (repeatable)",
                        [&options](const std::vector<std::string>& paths) {
                            options.sources.insert(options.sources.end(), paths.begin(),
                                                   paths.end());
                        })
        // Taken as each is read, so those before and after a command keep their order.
        ->trigger_on_parse();
    addValueOption(app, "--settings", "FILE", "use this settings file instead of the default one",
                   [&options](const std::string& file) { options.settingsFile = file; });
    app.add_flag_callback(
        "--no-desktop-store", [&options] { options.noDesktopStore = true; },
        "leave out the calendars of the desktop's calendar store");
}

CLI::App& addCommand(CLI::App& parent, const std::string& name, const std::string& description,
                     Invocation& invocation) {
    CLI::App& command = *parent.add_subcommand(name, description);
    addHelpAndVersion(command);
    command.allow_extras();
    addCommonOptions(command, invocation.window.common);
    return command;
}

void whenChosen(CLI::App& command, Invocation& invocation, CommandAction action) {
    command.callback([&invocation, action = std::move(action)] { invocation.command = action; });
}

}  // namespace dorvane::cli
