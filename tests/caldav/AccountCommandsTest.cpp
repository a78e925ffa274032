#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "app/cli/AccountCommands.h"
#include "app/cli/CommandLine.h"
#include "caldav/RadicaleServer.h"
#include "caldav/StallingHttpServer.h"
#include "calendar/caldav/Account.h"

namespace dorvane::cli {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using test::sharedRadicale;
using ::testing::HasSubstr;

// The account commands as a script calls them, each test with its own settings and cache
// folders.
class AccountCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        test::writeFile(folder / "password", RadicaleServer::password);
        static bool seeded = false;
        if (!std::exchange(seeded, true)) {
            sharedRadicale().makeCalendar("/ada/commands/", "Commands");
            sharedRadicale().put("/ada/commands/x.ics",
                                 test::eventObject("x", "Retro", "20270401T090000Z"));
        }
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    AddAccountRequest request(const std::string& name, const std::string& passwordFile) {
        AddAccountRequest result;
        result.name = name;
        result.url = sharedRadicale().root();
        result.user = RadicaleServer::user;
        result.passwordCommand = "cat '" + (folder / passwordFile).string() + "'";
        return result;
    }

    fs::path accounts() const { return folder / "config" / "accounts.json"; }

    test::TemporaryFolder folder;
    std::ostringstream out, err;
};

// The command line exactly as scripts call it.
TEST_F(AccountCommands, AddListSyncRemove) {
    const std::string settings = (folder / "config" / "settings.json").string();
    const std::string command = *request("home", "password").passwordCommand;
    ASSERT_EQ(
        runCommand({"accounts", "add", "home", "--url", sharedRadicale().root(), "--user",
                    RadicaleServer::user, "--password-command", command, "--settings", settings},
                   out, err),
        kSuccess)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("added the account home"));

    std::ostringstream listed;
    EXPECT_EQ(runCommand({"accounts", "list", "--settings=" + settings}, listed, err), kSuccess);
    EXPECT_THAT(listed.str(), HasSubstr("home\t" + sharedRadicale().root() +
                                        "\tada\tpassword command\tnever synced\n"));

    std::ostringstream synced;
    EXPECT_EQ(runCommand({"sync", "home", "--settings", settings}, synced, err), kSuccess)
        << err.str();
    EXPECT_THAT(synced.str(), HasSubstr("home: "));
    EXPECT_TRUE(fs::exists(folder / "cache" / "dorvane" / "caldav" / "home"));

    // The synced calendars are listed like any other, titled by the server's display name,
    // with identifiers that stay the same from sync to sync; an account that failed is named
    // and the others are still listed.
    std::string problem;
    auto both = caldav::AccountsFile(accounts()).load(problem);
    ASSERT_EQ(both.size(), 1u) << problem;
    caldav::Account gone = both[0];
    gone.name = "gone";
    gone.url = "http://127.0.0.1:1/";
    both.push_back(gone);
    ASSERT_EQ(caldav::AccountsFile(accounts()).save(both), "");
    std::ostringstream syncedAll, failed;
    EXPECT_EQ(runCommand({"sync", "--settings", settings}, syncedAll, failed), kSourceFailed);
    EXPECT_THAT(syncedAll.str(), HasSubstr("home: "));
    EXPECT_THAT(failed.str(), HasSubstr("gone: cannot connect to http://127.0.0.1:1/"));

    const std::string calendarLine =
        "Commands\tcaldav:home:" + sharedRadicale().url("/ada/commands/") + "\tCalDAV\n";
    for (int round = 0; round < 2; ++round) {
        std::ostringstream calendars, notes;
        EXPECT_EQ(runCommand({"calendars", "--no-desktop-store", "--settings", settings}, calendars,
                             notes),
                  kSuccess);
        EXPECT_THAT(calendars.str(), HasSubstr(calendarLine));
        EXPECT_THAT(notes.str(), HasSubstr("dorvane: gone: cannot connect"));
        EXPECT_THAT(notes.str(), HasSubstr("never synced"));
        EXPECT_EQ(runCommand({"sync", "home", "--settings", settings}, synced, err), kSuccess);
    }
    std::ostringstream list, notes;
    EXPECT_EQ(runCommand({"list", "--no-desktop-store", "--settings", settings, "--calendar",
                          "Commands", "--from", "2027-04-01", "--to", "2027-04-30"},
                         list, notes),
              kSuccess)
        << notes.str();
    EXPECT_THAT(list.str(), HasSubstr("Retro"));
    EXPECT_THAT(notes.str(), HasSubstr("gone: cannot connect"));

    std::ostringstream removed;
    EXPECT_EQ(runCommand({"accounts", "remove", "home", "--settings", settings}, removed, err),
              kSuccess);
    EXPECT_FALSE(fs::exists(folder / "cache" / "dorvane" / "caldav" / "home"));
    EXPECT_EQ(runCommand({"accounts", "remove", "gone", "--settings", settings}, removed, err),
              kSuccess);
    std::ostringstream empty;
    EXPECT_EQ(listAccounts(accounts(), empty, err), kSuccess);
    EXPECT_EQ(empty.str(), "");
}

TEST_F(AccountCommands, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"add", "x", "--url", "https://cal.example/", "--user", "ada", "--netrc", "/n",
          "--secret-service"},
         "cannot be used together"},
        {{"add", "x", "--user", "ada", "--secret-service"}, "--url is required"},
        {{"add", "x", "--url"}, "--url needs a value"},
        {{"frobnicate"}, "subcommand is required"},
    };
    for (const Case& item : cases) {
        std::ostringstream problems;
        std::vector<std::string> args = {"accounts"};
        args.insert(args.end(), item.args.begin(), item.args.end());
        EXPECT_EQ(runCommand(args, out, problems), kUsageError) << item.expected;
        EXPECT_THAT(problems.str(), HasSubstr(item.expected));
    }
}

// `accounts add` checks the account against its server before saving it; each failure is
// named, the password never shown, and nothing saved.
TEST_F(AccountCommands, AddSavesNothingWhenTheCheckFailsAndSaysWhy) {
    test::writeFile(folder / "wrong", "not the password");
    const fs::path netrc = folder / "netrc";
    test::writeFile(netrc, std::string("machine 127.0.0.1 login ada password ") +
                               RadicaleServer::password + "\n");
    ::chmod(netrc.c_str(), 0644);
    struct Case {
        std::string what;
        std::vector<std::string> passwordOptions;
        std::string url;
        std::string expected;
    };
    const std::string root = sharedRadicale().root();
    const Case cases[] = {
        {"wrong password",
         {"--password-command", "cat '" + (folder / "wrong").string() + "'"},
         root,
         "wrong user name or password (401)"},
        {"netrc others may read", {"--netrc", netrc.string()}, root, "0644"},
        {"nothing listening",
         {"--password-command", "echo x"},
         "http://127.0.0.1:1/",
         "cannot connect to http://127.0.0.1:1/"},
        {"failing password command", {"--password-command", "exit 4"}, root, "exit status 4"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        std::vector<std::string> args = {
            "accounts", "add",        "checked",
            "--url",    item.url,     "--user",
            "ada",      "--settings", (folder / "config" / "settings.json").string()};
        args.insert(args.end(), item.passwordOptions.begin(), item.passwordOptions.end());
        std::ostringstream printed, problems;
        EXPECT_EQ(runCommand(args, printed, problems), kSourceFailed);
        EXPECT_THAT(problems.str(), HasSubstr("cannot add the account checked: "));
        EXPECT_THAT(problems.str(), HasSubstr(item.expected));
        EXPECT_THAT(problems.str(), ::testing::Not(HasSubstr("not the password")));
        EXPECT_THAT(problems.str(), ::testing::Not(HasSubstr(RadicaleServer::password)));
        EXPECT_EQ(printed.str(), "");
        EXPECT_FALSE(fs::exists(accounts()));
    }
}

TEST_F(AccountCommands, BadInputIsNamedAndNothingIsSaved) {
    // Plain http to a server elsewhere is refused once connected, before anything is sent.
    test::StallingHttpServer elsewhere("0.0.0.0", [](const std::string&) {
        return test::StallingHttpServer::Answer{207, ""};
    });
    const std::string outside = test::nonLoopbackAddress();
    ASSERT_FALSE(outside.empty()) << "this machine has no address but loopback";
    struct Case {
        std::string name, url;
        int status;
        std::string expected;
    };
    const Case cases[] = {
        {"work/../../escape", sharedRadicale().root(), kUsageError, "may hold only letters"},
        {"plain", "http://" + outside + ":" + std::to_string(elsewhere.port()) + "/dav/",
         kSourceFailed, "not encrypted"},
        {"odd", "gopher://cal.example/", kUsageError, "cannot be used"},
    };
    for (const Case& item : cases) {
        std::ostringstream problems;
        AddAccountRequest bad = request(item.name, "password");
        bad.url = item.url;
        EXPECT_EQ(addAccount(bad, accounts(), out, problems), item.status) << item.name;
        EXPECT_THAT(problems.str(), HasSubstr(item.expected));
    }
    EXPECT_EQ(elsewhere.requests(), 0);
    EXPECT_FALSE(fs::exists(accounts()));
    std::ostringstream problems;
    EXPECT_EQ(syncAccounts("nobody", accounts(), std::chrono::seconds(60), out, problems),
              kUsageError);
    EXPECT_THAT(problems.str(), HasSubstr("nobody"));
}

}  // namespace
}  // namespace dorvane::cli
