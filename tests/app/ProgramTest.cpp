// The `dorvane` program itself, run as a person runs it: the arguments that end before any
// window is started, and what it says without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace dorvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

namespace dorvane {
namespace {

// A session bus that takes connections and never answers holds no listing for ever: the desktop
// store gets a few seconds, then the other calendars are listed.
TEST(Program, ASessionBusThatNeverAnswersHoldsNoListing) {
    test::TemporaryFolder folder;
    const std::string socketPath = (folder / "bus").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    std::atomic<bool> stopping{false};
    std::vector<int> held;
    std::thread silent([&] {
        while (!stopping) {
            pollfd ready{listener, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) held.push_back(connection);  // read nothing, answer nothing
        }
    });
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath);
    const std::string file = test::fixturePath("calendars/a.ics").string();
    const std::string settings = (folder / "settings.json").string();
    // Both end; `calendars` says why the desktop's calendars are missing.
    const test::ProgramRun calendars =
        test::runProgram(DORVANE_PROGRAM, {"calendars", "--source", file, "--settings", settings});
    EXPECT_EQ(calendars.status, 0) << calendars.err;
    EXPECT_THAT(calendars.out, HasSubstr("Calendar A\t"));
    EXPECT_THAT(calendars.err, HasSubstr("the desktop calendar store did not answer"));
    const test::ProgramRun list =
        test::runProgram(DORVANE_PROGRAM, {"list", "--source", file, "--settings", settings});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.err, HasSubstr("the desktop calendar store did not answer"));
    stopping = true;
    silent.join();
    for (const int connection : held) ::close(connection);
    ::close(listener);
}

// A session bus that answers but has no calendar service (nothing it can start): calendars
// says once that the desktop calendar store is not there, and a list of the files is quiet.
TEST(Program, ASessionBusWithoutTheCalendarServiceIsSaidToHaveNoStore) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "bus.conf",
                    "<busconfig>\n"
                    "  <type>session</type>\n"
                    "  <listen>unix:tmpdir=" +
                        folder.path().string() +
                        "</listen>\n"
                        "  <auth>EXTERNAL</auth>\n"
                        "  <policy context=\"default\">\n"
                        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                        "    <allow eavesdrop=\"true\"/>\n"
                        "    <allow own=\"*\"/>\n"
                        "  </policy>\n"
                        "</busconfig>\n");
    const std::string file = test::fixturePath("calendars/a.ics").string();
    const std::string settings = (folder / "settings.json").string();
    auto onThatBus = [&](const std::string& command) {
        return test::runProgram(
            "/usr/bin/dbus-run-session",
            {"--config-file=" + (folder / "bus.conf").string(), "--", DORVANE_PROGRAM, command,
             "--source", file, "--settings", settings});
    };
    const test::ProgramRun calendars = onThatBus("calendars");
    EXPECT_EQ(calendars.status, 0) << calendars.err;
    EXPECT_THAT(calendars.out, HasSubstr("Calendar A\t"));
    // (The bus itself may say something on the same output.)
    const std::string said =
        "dorvane: the desktop calendar store is not available: the session bus has no calendar "
        "service (it is not installed, or did not start)\n";
    EXPECT_THAT(calendars.err, HasSubstr(said));
    EXPECT_EQ(calendars.err.find("calendar store"), calendars.err.rfind("calendar store"))
        << calendars.err;
    const test::ProgramRun list = onThatBus("list");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.err, Not(HasSubstr("dorvane")));
}

}  // namespace
}  // namespace dorvane
