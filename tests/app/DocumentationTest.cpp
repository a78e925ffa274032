// The manual page and the shell completions against the help the grammar generates: every
// command and every option `--help` shows must be in each of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "support/TestSupport.h"

namespace dorvane::cli {
namespace {

std::string help(std::vector<std::string> command) {
    command.push_back("--help");
    std::ostringstream out, err;
    EXPECT_EQ(runCommand(command, out, err), kSuccess) << err.str();
    return out.str();
}

// The long options named in a help text.
std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
        options.insert(it->str());
    }
    return options;
}

// The commands listed under "Subcommands:" in the root help.
std::vector<std::string> commandsIn(const std::string& rootHelp) {
    std::vector<std::string> commands;
    std::istringstream lines(rootHelp.substr(rootHelp.find("Subcommands:")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.starts_with("  ")) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        commands.push_back(command);
    }
    return commands;
}

// Whether `text` has `word` not followed by more of a name ("--to" is not in "--tomorrow").
bool mentions(const std::string& text, const std::string& word) {
    return std::regex_search(text, std::regex(word + "(?![a-z-])"));
}

TEST(Documentation, ManPageAndCompletionsNameEveryCommandAndOptionOfTheHelp) {
    std::string manPage = test::readFile(test::sourceDir() / "share/man/dorvane.1.in");
    manPage = std::regex_replace(manPage, std::regex(R"(\\-)"), "-");  // roff's minus signs
    const std::pair<const char*, std::string> documents[] = {
        {"dorvane.1", manPage},
        {"bash completion", test::readFile(test::sourceDir() / "share/completion/dorvane.bash")},
        {"zsh completion", test::readFile(test::sourceDir() / "share/completion/_dorvane")},
    };
    const std::string rootHelp = help({});
    const std::vector<std::string> commands = commandsIn(rootHelp);
    ASSERT_THAT(commands, ::testing::IsSupersetOf({"calendars", "list"}));

    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        for (const std::string& option : optionsIn(rootHelp)) {
            EXPECT_TRUE(mentions(text, option)) << option;
        }
        for (const std::string& command : commands) {
            EXPECT_TRUE(mentions(text, command)) << command;
            for (const std::string& option : optionsIn(help({command}))) {
                EXPECT_TRUE(mentions(text, option)) << command << ' ' << option;
            }
        }
    }
}

}  // namespace
}  // namespace dorvane::cli
