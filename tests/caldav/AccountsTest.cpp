#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "caldav/RadicaleServer.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/CalDavCalendarStore.h"
#include "calendar/caldav/PasswordSource.h"

namespace dorvane::caldav {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using test::sharedRadicale;
using ::testing::HasSubstr;

std::string passwordFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const SyncFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::Password);
        return failure.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

TEST(PasswordCommand, GivesItsFirstOutputLineAndReportsFailures) {
    EXPECT_EQ(passwordFromCommand("printf 'first line\\nsecond line\\n'"), "first line");
    EXPECT_THAT(passwordFailure([] { passwordFromCommand("echo leaked; exit 3"); }),
                ::testing::AllOf(HasSubstr("exit status 3"), ::testing::Not(HasSubstr("leaked"))));
    EXPECT_THAT(passwordFailure([] { passwordFromCommand("true"); }), HasSubstr("no password"));
}

class Netrc : public ::testing::Test {
protected:
    fs::path write(const std::string& content, mode_t mode) {
        const fs::path file = folder / "netrc";
        test::writeFile(file, content);
        ::chmod(file.c_str(), mode);
        return file;
    }
    test::TemporaryFolder folder;
};

TEST_F(Netrc, FindsTheEntryOfTheHostAndUser) {
    const fs::path file = write(
        "machine other.example login ada password wrong\n"
        "machine cal.example login bob password bobs\n"
        "machine cal.example\n  login ada\n  password adas\n"
        "default login ada password fallback\n",
        0600);
    EXPECT_EQ(passwordFromNetrc(file, "cal.example", "ada"), "adas");
    EXPECT_EQ(passwordFromNetrc(file, "elsewhere.example", "ada"), "fallback");
    EXPECT_THAT(passwordFailure([&] { passwordFromNetrc(file, "cal.example", "carol"); }),
                HasSubstr("no password for carol on cal.example"));
}

// As curl reads them: a quoted password may hold spaces, quotes and backslashes.
TEST_F(Netrc, QuotedPasswordsAreReadAsCurlReadsThem) {
    struct Case {
        std::string file, expected;
    };
    const Case cases[] = {
        {"machine nas login ada password \"S3cret pass!\"\n", "S3cret pass!"},
        {"machine nas\n  login ada\n  password \"say \\\"hi\\\" \\\\ now\"\n", "say \"hi\" \\ now"},
        {"machine other login ada password x\ndefault login ada password \"tab\\there\"\n",
         "tab\there"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(passwordFromNetrc(write(item.file, 0600), "nas", "ada"), item.expected)
            << item.file;
    }
}

TEST_F(Netrc, AFileOthersMayReadIsRefused) {
    const fs::path file = write("machine cal.example login ada password adas\n", 0644);
    const std::string message =
        passwordFailure([&] { passwordFromNetrc(file, "cal.example", "ada"); });
    EXPECT_THAT(message, HasSubstr(file.string()));
    EXPECT_THAT(message, HasSubstr("0644"));
    EXPECT_THAT(message, HasSubstr("chmod 600"));
    EXPECT_THAT(message, ::testing::Not(HasSubstr("adas")));
}

// Whether plain http may be used is decided when connecting (HttpClientTest).
TEST(AccountAddress, HttpsByDefaultWithoutCredentials) {
    struct Case {
        std::string url;
        bool allowHttp;
        std::string expected;  // empty: refused
    };
    const Case cases[] = {
        {"cal.example/dav/", false, "https://cal.example/dav/"},
        {"https://ada:secret@cal.example/", false, "https://cal.example/"},
        {"http://localhost:5232/", false, "http://localhost:5232/"},
        {"http://127.0.0.1:5232/", false, "http://127.0.0.1:5232/"},
        {"http://cal.example/", true, "http://cal.example/"},
        {"ftp://cal.example/", false, ""},
    };
    for (const Case& item : cases) {
        Account account;
        account.url = item.url;
        account.allowHttp = item.allowHttp;
        std::string problem;
        const auto address = accountAddress(account, problem);
        EXPECT_EQ(address ? address->text() : "", item.expected) << item.url << ": " << problem;
        if (!address) {
            EXPECT_THAT(problem, ::testing::Not(HasSubstr("secret")));
        }
    }
}

TEST(AccountsFile, KeepsAccountsWithoutCredentialsAndReportsAnUnreadableFile) {
    test::TemporaryFolder folder;
    AccountsFile file(folder / "accounts.json");
    Account work{"work",          "https://ada:secret@cal.example/dav/",
                 "ada",           PasswordSourceKind::Command,
                 "pass show cal", "",
                 "/etc/ca.pem",   false};
    Account home{"home", "http://localhost:5232/", "ada", PasswordSourceKind::Netrc,
                 "",     "/home/ada/.netrc",       "",    false};
    ASSERT_EQ(file.save({work, home}), "");
    EXPECT_THAT(test::readFile(file.file()), ::testing::Not(HasSubstr("secret")));
    std::string problem;
    const auto loaded = file.load(problem);
    EXPECT_EQ(problem, "");
    work.url = "https://cal.example/dav/";
    EXPECT_EQ(loaded, (std::vector<Account>{work, home}));
    struct stat info {};
    ::stat(file.file().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // What cannot be read is a problem, never an empty list that a save would then replace.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* expected;
    } unreadable[] = {
        {"not JSON", [](const fs::path& p) { test::writeFile(p, "{ not json"); }, "not a JSON"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
    };
    for (const auto& item : unreadable) {
        SCOPED_TRACE(item.name);
        fs::remove(file.file());
        item.make(file.file());
        test::FifoRescue rescue(file.file());
        problem.clear();
        EXPECT_TRUE(file.load(problem).empty());
        EXPECT_FALSE(rescue.fired()) << "reading the accounts blocked";
        EXPECT_THAT(problem, HasSubstr(file.file().string()));
        EXPECT_THAT(problem, HasSubstr(item.expected));
    }
}

// A whole account against the shared server: its own user's calendars, synced through a
// password command, read from the mirror, and still read when the server is gone.
class AccountAgainstServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool seeded = false;
        if (std::exchange(seeded, true)) return;
        RadicaleServer& server = sharedRadicale();
        server.makeCalendar("/ada/account-a/", "Account A");
        server.put("/ada/account-a/one.ics",
                   test::eventObject("one", "Planning", "20270301T090000Z"));
    }

    Account account(const std::string& passwordCommand) {
        Account result;
        result.name = "radicale";
        result.url = sharedRadicale().root();
        result.user = RadicaleServer::user;
        result.passwordSource = PasswordSourceKind::Command;
        result.passwordCommand = passwordCommand;
        return result;
    }

    std::string goodCommand() {
        const fs::path file = folder / "password";
        test::writeFile(file, RadicaleServer::password);
        return "cat '" + file.string() + "'";
    }

    std::vector<StoreEvent> planning(CalDavCalendarStore& store) {
        std::vector<StoreCalendar> chosen;
        for (const StoreCalendar& calendar : store.calendarsForEntityType()) {
            if (calendar.title == "Account A") chosen.push_back(calendar);
        }
        EXPECT_EQ(chosen.size(), 1u);
        return store.eventsMatchingPredicate(store.predicateForEvents(
            test::at("2027-03-01T00:00:00Z"), test::at("2027-03-02T00:00:00Z"), chosen));
    }

    test::TemporaryFolder folder;
};

TEST_F(AccountAgainstServer, SyncsThroughAPasswordCommandAndKeepsTheMirrorWhenOffline) {
    const Account good = account(goodCommand());
    const AccountSyncResult first = syncAccount(good, folder / "cache");
    ASSERT_TRUE(first.succeeded) << first.failure;
    EXPECT_GE(first.calendars, 1);

    {
        CalDavCalendarStore store({good}, folder / "cache");
        const std::string expectedId = "caldav:radicale:" + sharedRadicale().url("/ada/account-a/");
        // Told from calendars of the same title elsewhere by the user and the server.
        const std::string server = sharedRadicale().root().substr(7);
        EXPECT_EQ(store.calendarWithIdentifier(expectedId),
                  (StoreCalendar{"Account A", expectedId, "CalDAV",
                                 "ada on " + server.substr(0, server.size() - 1)}));
        const auto events = planning(store);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].title, "Planning");
        EXPECT_TRUE(store.problems().empty());
    }

    sharedRadicale().stop();
    const AccountSyncResult offline = syncAccount(good, folder / "cache");
    sharedRadicale().start();
    EXPECT_FALSE(offline.succeeded);
    EXPECT_EQ(offline.failureKind, FailureKind::CannotConnect);

    CalDavCalendarStore store({good}, folder / "cache");
    EXPECT_EQ(planning(store).size(), 1u) << "the mirror is read while the server is away";
    EXPECT_TRUE(store.problems().empty()) << "the mirror's calendars themselves are fine";
    const auto failed = failedSyncLines({good}, folder / "cache");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_THAT(failed[0], HasSubstr("radicale: cannot connect"));
    EXPECT_THAT(failed[0], HasSubstr("last synced"));
}

TEST_F(AccountAgainstServer, AWrongPasswordFailsAndNeverShowsThePassword) {
    const AccountSyncResult result =
        syncAccount(account("echo wrong-password-1234"), folder / "cache");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.failureKind, FailureKind::Unauthorized);
    EXPECT_THAT(result.failure, HasSubstr("401"));
    const std::string line = AccountStatus::readFrom(accountFolder(folder / "cache", "radicale"))
                                 .failureLine("radicale");
    EXPECT_THAT(line, HasSubstr("never synced"));
    for (const auto& entry : fs::recursive_directory_iterator(folder / "cache")) {
        if (entry.is_regular_file()) {
            EXPECT_THAT(test::readFile(entry.path()),
                        ::testing::Not(HasSubstr("wrong-password-1234")));
        }
    }
}

}  // namespace
}  // namespace dorvane::caldav

namespace dorvane::caldav {
namespace {

// A server with a certificate of its own: refused as not trusted, accepted with that CA file.
TEST(Tls, AnUnknownCertificateIsRefusedUnlessItsCaFileIsNamed) {
    test::RadicaleServer server(test::RadicaleServer::Transport::Https);
    server.makeCalendar("/ada/secure/", "Secure");
    test::TemporaryFolder folder;
    test::writeFile(folder / "password", test::RadicaleServer::password);
    Account account;
    account.name = "secure";
    account.url = server.root();
    account.user = test::RadicaleServer::user;
    account.passwordSource = PasswordSourceKind::Command;
    account.passwordCommand = "cat '" + (folder / "password").string() + "'";

    const AccountSyncResult untrusted = syncAccount(account, folder / "cache");
    EXPECT_FALSE(untrusted.succeeded);
    EXPECT_EQ(untrusted.failureKind, FailureKind::CertificateNotTrusted) << untrusted.failure;
    EXPECT_THAT(untrusted.failure, ::testing::HasSubstr("not trusted"));

    account.caFile = server.certificateFile().string();
    const AccountSyncResult trusted = syncAccount(account, folder / "cache");
    EXPECT_TRUE(trusted.succeeded) << trusted.failure;
    EXPECT_EQ(trusted.calendars, 1);
}

}  // namespace
}  // namespace dorvane::caldav
