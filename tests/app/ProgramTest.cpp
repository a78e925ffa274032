// The `dorvane` program itself, run as a person runs it: the arguments that end before any
// window is started, and what it says without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestSupport.h"

namespace dorvane {
namespace {

using ::testing::HasSubstr;

// Runs the program with `args` in an environment without any display.
test::ProgramRun runWithoutDisplay(const std::vector<std::string>& args) {
    return test::runProgram(DORVANE_PROGRAM, args,
                            {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
}

TEST(Program, EndsBeforeTheWindowWithoutADisplay) {
    const test::ProgramRun version = runWithoutDisplay({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_THAT(version.out, ::testing::StartsWith("dorvane "));

    const test::ProgramRun bogus = runWithoutDisplay({"--bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.err, "dorvane: unknown option '--bogus' (see dorvane --help)\n");

    const test::ProgramRun window = runWithoutDisplay({});
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
    EXPECT_THAT(window.err, HasSubstr("display"));
    EXPECT_THAT(window.err, HasSubstr("dorvane list"));
}

}  // namespace
}  // namespace dorvane
