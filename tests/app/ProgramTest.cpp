// The `dorvane` program itself, run as a person runs it: the arguments that end before any
// window is started, and what it says without a display.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "support/TestSupport.h"

extern char** environ;

namespace dorvane {
namespace {

using ::testing::HasSubstr;

struct Exit {
    int status = -1;
    std::string out, err;
};

// Runs the program with `args` in an environment without any display.
Exit runWithoutDisplay(const std::vector<std::string>& args) {
    test::TemporaryFolder folder;
    const std::string outFile = (folder / "out").string(), errFile = (folder / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM") {
            environment.push_back(variable);
        }
    }
    std::vector<std::string> argv{DORVANE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    };
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(environment);
    pid_t pid = 0;
    Exit exit;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                    envPointers.data()) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return exit;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    exit.out = test::readFile(outFile);
    exit.err = test::readFile(errFile);
    return exit;
}

TEST(Program, EndsBeforeTheWindowWithoutADisplay) {
    const Exit version = runWithoutDisplay({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_THAT(version.out, ::testing::StartsWith("dorvane "));

    const Exit bogus = runWithoutDisplay({"--bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.err, "dorvane: unknown option '--bogus' (see dorvane --help)\n");

    const Exit window = runWithoutDisplay({});
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
    EXPECT_THAT(window.err, HasSubstr("display"));
    EXPECT_THAT(window.err, HasSubstr("dorvane list"));
}

}  // namespace
}  // namespace dorvane
