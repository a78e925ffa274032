#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/cli/AccountCommands.h"
#include "app/cli/CommandLine.h"
#include "caldav/RadicaleServer.h"
#include "caldav/StallingHttpServer.h"
#include "caldav/WebServer.h"
#include "caldav/XandikosServer.h"
#include "calendar/caldav/Account.h"
#include "platform/Clock.h"
#include "platform/IsoDateTime.h"

namespace dorvane::cli {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using ::testing::HasSubstr;
using ::testing::Not;

// CalDAV servers as people run them at home, each test with its own settings and cache.
class SelfHosted : public ::testing::Test {
public:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        test::writeFile(folder / "password", RadicaleServer::password);
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    // Runs `dorvane ARGS --settings ...`; its output in `out`, its messages in `err`.
    int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        args.push_back("--settings");
        args.push_back((folder / "config" / "settings.json").string());
        std::ostringstream printed, problems;
        const int status = runCommand(args, printed, problems).value_or(-1);
        if (out) *out = printed.str();
        if (err) *err = problems.str();
        return status;
    }
    int add(const std::string& name, const std::string& url, std::string* err = nullptr,
            std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"accounts",
                                         "add",
                                         name,
                                         "--url",
                                         url,
                                         "--user",
                                         "ada",
                                         "--password-command",
                                         "cat '" + (folder / "password").string() + "'"};
        args.insert(args.end(), more.begin(), more.end());
        std::string out;
        return run(args, &out, err);
    }
    std::string listed(const std::vector<std::string>& calendars, const std::string& from,
                       const std::string& to) {
        std::vector<std::string> args = {"list", "--no-desktop-store", "--from", from, "--to", to};
        for (const std::string& calendar : calendars) {
            args.push_back("--calendar");
            args.push_back(calendar);
        }
        std::string out, err;
        EXPECT_EQ(run(args, &out, &err), kSuccess) << err;
        return out;
    }

    test::TemporaryFolder folder;
};

// Discovery, a first sync, then a change and a deletion on the server, on both servers.
template <typename Server>
void changeAndDeletionReachTheList(SelfHosted& test, Server& server, const std::string& name,
                                   const std::string& collection) {
    const std::string planning = "Planning on " + name, dinner = "Dinner on " + name;
    server.put(collection + "a.ics", test::eventObject("a", planning, "20270510T090000Z"));
    server.put(collection + "b.ics", test::eventObject("b", dinner, "20270511T170000Z"));
    std::string err;
    ASSERT_EQ(test.add(name, server.root(), &err), kSuccess) << err;
    ASSERT_EQ(test.run({"sync", name}, nullptr, &err), kSuccess) << err;
    std::string before = test.listed({}, "2027-05-01", "2027-05-31");
    EXPECT_THAT(before, HasSubstr(planning + " ["));
    EXPECT_THAT(before, HasSubstr(dinner));

    server.put(collection + "a.ics",
               test::eventObject("a", planning + " moved", "20270512T090000Z"));
    server.remove(collection + "b.ics");
    std::string out;
    ASSERT_EQ(test.run({"sync", name}, &out, &err), kSuccess) << err;
    EXPECT_THAT(out, HasSubstr(name + ": 1 calendar, 1 fetched, 1 removed"));
    const std::string after = test.listed({}, "2027-05-01", "2027-05-31");
    EXPECT_THAT(after, HasSubstr(planning + " moved"));
    EXPECT_THAT(after, Not(HasSubstr(planning + " [")));
    EXPECT_THAT(after, Not(HasSubstr(dinner)));
}

TEST_F(SelfHosted, XandikosAndRadicaleSyncChangesAndDeletions) {
    test::XandikosServer xandikos;
    changeAndDeletionReachTheList(*this, xandikos, "xandikos", "/user/calendars/calendar/");
    RadicaleServer radicale;
    radicale.makeCalendar("/ada/home/", "Home");
    changeAndDeletionReachTheList(*this, radicale, "radicale", "/ada/home/");
}

// Calendars of one title from two accounts are told apart by user and server, in `calendars`
// and `--calendar`, which also takes an identifier; a calendar the server gives no name is
// titled by the account and a number.
TEST_F(SelfHosted, SameTitlesAreToldApartAndUntitledCalendarsNamed) {
    test::PinnedLocaleAndZone zone("en_GB", "Europe/Berlin");
    RadicaleServer server;
    server.makeCalendar("/ada/personal/", "Personal");
    server.makeCalendar("/ada/unnamed/", "");
    server.put("/ada/personal/p.ics", test::eventObject("p", "Yoga", "20270601T170000Z"));
    const std::string viaName = "http://localhost:" + server.root().substr(17);
    std::string err;
    ASSERT_EQ(add("home", server.root(), &err), kSuccess) << err;
    ASSERT_EQ(add("nas", viaName, &err), kSuccess) << err;
    ASSERT_EQ(run({"sync"}, nullptr, &err), kSuccess) << err;
    std::string calendars;
    ASSERT_EQ(run({"calendars", "--no-desktop-store"}, &calendars, &err), kSuccess) << err;
    const std::string hostPort = server.root().substr(7, server.root().size() - 8);
    const std::string first = "Personal (ada on " + hostPort + ")";
    const std::string second = "Personal (ada on localhost:" + hostPort.substr(10) + ")";
    EXPECT_THAT(calendars, HasSubstr(first + "\tcaldav:home:"));
    EXPECT_THAT(calendars, HasSubstr(second + "\tcaldav:nas:"));
    EXPECT_THAT(calendars, HasSubstr("home 1\tcaldav:home:"));
    EXPECT_THAT(calendars, HasSubstr("nas 1\tcaldav:nas:"));

    const std::string once = listed({second}, "2027-06-01", "2027-06-01");
    EXPECT_EQ(once, "Tuesday, 1 June 2027\nYoga [19:00 - 20:00] (No Location)\n\n");
    const std::string identifier = "caldav:home:" + server.url("/ada/personal/");
    EXPECT_EQ(listed({identifier}, "2027-06-01", "2027-06-01"), once);
}

TEST_F(SelfHosted, MistakesOfSettingUpAreExplained) {
    RadicaleServer server;
    const std::string hostPort = server.root().substr(7, server.root().size() - 8);
    std::string err;

    // No scheme: https is tried against a server without TLS.
    EXPECT_EQ(add("bare", hostPort + "/", &err), kSourceFailed);
    EXPECT_THAT(err, HasSubstr("for a server without TLS write " + server.root()));

    // /.well-known/caldav sends the login elsewhere: it is not sent, and the address to give
    // is named.
    const std::string elsewhere = "http://localhost:" + hostPort.substr(10) + "/";
    test::WebServer front(elsewhere);
    EXPECT_EQ(add("front", front.root(), &err), kSourceFailed);
    EXPECT_THAT(err, HasSubstr("the login is never sent to another host: give " + elsewhere +
                               " as the account's address"));
    EXPECT_THAT(err, Not(HasSubstr("wrong user name or password")));

    // Plain http to a home server is a choice the account keeps.
    ASSERT_EQ(add("nas", server.root(), &err, {"--allow-http"}), kSuccess) << err;
    std::string problem;
    const auto accounts = caldav::AccountsFile(folder / "config" / "accounts.json").load(problem);
    ASSERT_EQ(accounts.size(), 1u) << problem;
    EXPECT_TRUE(accounts[0].allowHttp);
}

// Plain http to a server that is not this machine is refused unless the account allows it
// (--allow-http), before anything is sent; the choice stays the account's at every sync.
TEST_F(SelfHosted, PlainHttpElsewhereOnlyWhenTheAccountAllowsIt) {
    const std::string outside = test::nonLoopbackAddress();
    ASSERT_FALSE(outside.empty()) << "this machine has no address but loopback";
    const std::string calendar = test::calendarText("", "Club");
    test::StallingHttpServer feed{"0.0.0.0", [&calendar](const std::string& head) {
                                      return head.starts_with("GET ")
                                                 ? test::StallingHttpServer::Answer{200, calendar}
                                                 : test::StallingHttpServer::Answer{405, ""};
                                  }};
    const std::string url = "http://" + outside + ":" + std::to_string(feed.port()) + "/club.ics";
    std::string out, err;
    EXPECT_EQ(run({"accounts", "add", "club", "--url", url}, &out, &err), kSourceFailed);
    EXPECT_THAT(err, HasSubstr("not encrypted"));
    EXPECT_EQ(feed.requests(), 0);
    ASSERT_EQ(run({"accounts", "add", "club", "--url", url, "--allow-http"}, &out, &err), kSuccess)
        << err;
    ASSERT_EQ(run({"sync", "club"}, &out, &err), kSuccess) << err;
    EXPECT_THAT(out, HasSubstr("club: 1 calendar, 1 fetched"));
}

// The last sync is shown in local time, in one form, in the list of accounts and in the note
// of a failed sync.
TEST_F(SelfHosted, LastSyncTimesAreLocal) {
    test::PinnedLocaleAndZone zone("en_GB", "Europe/Berlin");
    RadicaleServer server;
    std::string err, out;
    ASSERT_EQ(add("home", server.root(), &err), kSuccess) << err;
    // Called here rather than through the module, so the pinned clock is theirs.
    const fs::path accounts = folder / "config" / "accounts.json";
    std::ostringstream printed, problems;
    clock::pinNow(*parseIsoDateTime("2026-12-17T09:30:00.000Z"));
    ASSERT_EQ(syncAccounts("home", accounts, std::chrono::seconds(60), printed, problems), kSuccess)
        << problems.str();
    ASSERT_EQ(listAccounts(accounts, printed, problems), kSuccess);
    EXPECT_THAT(printed.str(), HasSubstr("\tsynced 2026-12-17 10:30\n"));
    server.stop();
    clock::pinNow(*parseIsoDateTime("2026-12-17T11:00:00.000Z"));
    EXPECT_EQ(syncAccounts("home", accounts, std::chrono::seconds(60), printed, problems),
              kSourceFailed);
    clock::pinNow(std::nullopt);
    EXPECT_THAT(problems.str(), HasSubstr("; last synced 2026-12-17 10:30"));
    EXPECT_THAT(problems.str(), Not(HasSubstr("UTC")));
}

// The accounts home and work.2 beside config/settings.json, and team.ics titled Team Meetings.
void writeCompletionFixture(const fs::path& folder) {
    caldav::Account home;
    home.name = "home";
    home.url = "https://cal.example.org/";
    home.user = "ada";
    caldav::Account work = home;
    work.name = "work.2";
    ASSERT_EQ(caldav::AccountsFile(folder / "config" / "accounts.json").save({home, work}), "");
    test::writeFile(folder / "team.ics", test::calendarText("", "Team Meetings"));
}

// Bash completes account names after `sync` and `accounts remove`, and calendar titles after
// `--calendar`, by asking dorvane itself.
TEST(Completion, BashOffersAccountsAndCalendarTitles) {
    test::TemporaryFolder folder;
    const fs::path settings = folder / "config" / "settings.json";
    const fs::path calendar = folder / "team.ics";
    writeCompletionFixture(folder.path());

    auto complete = [&](const std::string& words) {
        const fs::path script = folder / "complete.sh";
        test::writeFile(script, "source '" +
                                    (test::sourceDir() / "share/completion/dorvane.bash").string() +
                                    "'\nCOMP_WORDS=(" + words +
                                    ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_dorvane\n"
                                    "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
        const std::string command = "LC_ALL=C.UTF-8 PATH='" +
                                    fs::path(DORVANE_PROGRAM).parent_path().string() +
                                    "':$PATH XDG_CACHE_HOME='" + (folder / "cache").string() +
                                    "' bash '" + script.string() + "' 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        if (pipe) ::pclose(pipe);
        return output;
    };
    const std::string settingsWords = "--settings '" + settings.string() + "'";
    EXPECT_EQ(complete("dorvane sync " + settingsWords + " ''"), "home\nwork.2\n");
    EXPECT_EQ(complete("dorvane accounts remove " + settingsWords + " w"), "work.2\n");
    EXPECT_EQ(complete("dorvane list --no-desktop-store " + settingsWords + " --source '" +
                       calendar.string() + "' --calendar Te"),
              "Team\\ Meetings\n");
}

// Zsh completes account names after `sync` and `accounts remove`, and calendar titles after
// `--calendar`, with the options that choose them before or after the command; its own
// completion system runs in an interactive zsh on a pty.
TEST(Completion, ZshOffersAccountsAndCalendarTitles) {
    test::TemporaryFolder folder;
    const fs::path settings = folder / "config" / "settings.json";
    const fs::path calendar = folder / "team.ics";
    writeCompletionFixture(folder.path());

    auto complete = [&](const std::string& line) {
        const fs::path offered = folder / "offered";
        fs::remove(offered);
        // No accounts where the settings are not named: HOME is a folder of the test's.
        const std::string command =
            "HOME='" + folder.path().string() + "' LC_ALL=C.UTF-8 PATH='" +
            fs::path(DORVANE_PROGRAM).parent_path().string() + "':$PATH XDG_CACHE_HOME='" +
            (folder / "cache").string() + "' timeout 60 zsh -f '" +
            (test::sourceDir() / "tests/support/zsh-complete.zsh").string() + "' '" +
            (test::sourceDir() / "share/completion").string() + "' '" + offered.string() + "' \"" +
            line + "\" >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << line;
        return test::readFile(offered);
    };
    const std::string settingsWords = "--settings " + settings.string();
    const struct {
        std::string line, offered;
    } cases[] = {
        {"dorvane sync " + settingsWords + " ", "home\nwork.2\ndone\n"},
        {"dorvane " + settingsWords + " accounts remove w", "work.2\ndone\n"},
        {"dorvane accounts remove " + settingsWords + " h", "home\ndone\n"},
        {"dorvane list --no-desktop-store " + settingsWords + " --source " + calendar.string() +
             " --calendar Te",
         "Team\\ Meetings\ndone\n"},
        {"dorvane --no-desktop-store --source " + calendar.string() + " list --calendar ",
         "Team\\ Meetings\ndone\n"},
    };
    for (const auto& item : cases) EXPECT_EQ(complete(item.line), item.offered) << item.line;
}

}  // namespace
}  // namespace dorvane::cli
