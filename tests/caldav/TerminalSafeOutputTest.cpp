// Texts that come from files and servers, written to clear or retitle a terminal, run through
// every command of the real program: nothing of them reaches its output raw, and the outputs
// of one line per item stay so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "caldav/RadicaleServer.h"
#include "caldav/StallingHttpServer.h"
#include "calendar/caldav/Account.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using test::sharedRadicale;
using ::testing::HasSubstr;

// An escape sequence that retitles the terminal, a bell, one that clears the screen, and C1
// controls as UTF-8 and as a raw byte; "owned" shows where it got to.
const std::string kHostile =
    "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
    "31m\x9b"
    "1m\x7f";

// Where `text` holds a control character a terminal acts on (C0 but tab and line feed, DEL,
// C1) or a byte that is not part of well-formed UTF-8; npos when nowhere.
std::size_t rawControlAt(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) return i;
            ++i;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return i;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
        }
        if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return i;  // C1
        i += length;
    }
    return std::string::npos;
}

class TerminalSafeOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        test::writeFile(
            hostileFile,
            test::calendarText(test::eventText("one", "DTSTART:20270105T090000Z\r\n",
                                               "Retro " + kHostile + "\\nsecond line") +
                                   test::eventText("two", "DTSTART:2027010" + kHostile + "\r\n"),
                               "Team\\n" + kHostile));
        test::writeFile(folder / "password", RadicaleServer::password);
        static bool seeded = false;
        if (!std::exchange(seeded, true)) {
            // XML carries no C0 control but line breaks; C1 and DEL it does.
            sharedRadicale().makeCalendar("/ada/hostile/", "Shared\nline\xc2\x9b\x7f owned");
            sharedRadicale().put("/ada/hostile/x.ics",
                                 test::eventObject("x", "Planning", "20270401T090000Z"));
        }
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    test::ProgramRun run(std::vector<std::string> args, const fs::path& settings) {
        args.insert(args.end(), {"--settings", settings.string()});
        return test::runProgram(DORVANE_PROGRAM, args);
    }

    test::TemporaryFolder folder;
    const fs::path hostileFile = folder / "hostile.ics";
    const fs::path fileSettings = folder / "files" / "settings.json";
    const fs::path accountSettings = folder / "config" / "settings.json";
};

TEST_F(TerminalSafeOutput, NoCommandPrintsAFileOrServerTextRaw) {
    // A published calendar with a hostile name, and an answer whose content type is hostile.
    test::StallingHttpServer server("127.0.0.1", [](const std::string& head) {
        if (head.starts_with("GET /feed.ics")) {
            return test::StallingHttpServer::Answer{
                200,
                test::calendarText(test::eventText("f", "DTSTART:20270106T090000Z\r\n"),
                                   "Feed " + kHostile),
                {},
                "text/calendar"};
        }
        if (head.starts_with("GET /")) {
            return test::StallingHttpServer::Answer{200, "hello", {}, "text/" + kHostile};
        }
        return test::StallingHttpServer::Answer{405, ""};
    });
    const std::string serverRoot = "http://127.0.0.1:" + std::to_string(server.port()) + "/";

    // Accounts as a hand-edited file may hold them: a netrc path with a line break and escapes.
    caldav::Account dav;
    dav.name = "dav";
    dav.url = sharedRadicale().root();
    dav.user = RadicaleServer::user;
    dav.passwordSource = caldav::PasswordSourceKind::Command;
    dav.passwordCommand = "cat '" + (folder / "password").string() + "'";
    caldav::Account broken;
    broken.name = "broken";
    broken.url = serverRoot + "nocalendar";
    broken.passwordSource = caldav::PasswordSourceKind::None;
    broken.kind = caldav::AccountKind::Web;
    caldav::Account netrc = dav;
    netrc.name = "netrc";
    netrc.passwordSource = caldav::PasswordSourceKind::Netrc;
    netrc.netrcFile = (folder / ("netrc\nsecond line " + kHostile)).string();
    ASSERT_EQ(caldav::AccountsFile(caldav::AccountsFile::besideSettings(accountSettings))
                  .save({dav, broken, netrc}),
              "");

    enum class Where { Out, Err };
    struct Step {
        std::string what;
        std::vector<std::string> args;
        const fs::path& settings;
        Where shown;              // where the hostile text is quoted
        std::size_t tabsPerLine;  // of standard output, for one line per item; else 0
        std::string shownText = "owned";
    };
    const std::string file = hostileFile.string();
    const Step steps[] = {
        {"a file's title",
         {"calendars", "--no-desktop-store", "--source", file},
         fileSettings,
         Where::Out,
         2},
        {"an event's summary",
         {"list", "--no-desktop-store", "--source", file, "--from", "2027-01-01", "--to",
          "2027-01-31"},
         fileSettings,
         Where::Out,
         0},
        {"a bad property quoted in a problem",
         {"list", "--no-desktop-store", "--source", file, "--from", "2027-01-01", "--to",
          "2027-01-31"},
         fileSettings,
         Where::Err,
         0},
        {"titles named for an unknown calendar",
         {"list", "--no-desktop-store", "--source", file, "--calendar", "nope"},
         fileSettings,
         Where::Err,
         0},
        {"a published calendar's name when added",
         {"accounts", "add", "feed", "--url", serverRoot + "feed.ics"},
         accountSettings,
         Where::Out,
         0},
        {"failures of a sync", {"sync"}, accountSettings, Where::Err, 0},
        {"last failures, one line per account",
         {"accounts", "list"},
         accountSettings,
         Where::Out,
         4},
        {"display names of servers and feeds",
         {"calendars", "--no-desktop-store"},
         accountSettings,
         Where::Out,
         2,
         // The line break is a space, not the end of the title.
         "Shared line owned\tcaldav:dav:http://"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const test::ProgramRun result = run(step.args, step.settings);
        EXPECT_EQ(rawControlAt(result.out), std::string::npos) << result.out;
        EXPECT_EQ(rawControlAt(result.err), std::string::npos) << result.err;
        // The text was printed, without what would act on the terminal.
        EXPECT_THAT(step.shown == Where::Out ? result.out : result.err, HasSubstr(step.shownText))
            << result.out << result.err;
        std::istringstream printed(result.out);
        for (std::string line; step.tabsPerLine != 0 && std::getline(printed, line);) {
            EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')),
                      step.tabsPerLine)
                << line;
        }
        // Each message is one line.
        std::istringstream messages(result.err);
        for (std::string line; std::getline(messages, line);) {
            EXPECT_TRUE(line.starts_with("dorvane")) << line;
        }
    }
}

}  // namespace
}  // namespace dorvane
