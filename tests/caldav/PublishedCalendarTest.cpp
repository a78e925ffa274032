#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "caldav/RadicaleServer.h"
#include "caldav/StallingHttpServer.h"
#include "caldav/WebServer.h"
#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/PublishedCalendar.h"
#include "platform/Clock.h"
#include "support/CalendarGenerator.h"

namespace dorvane::cli {
namespace {

namespace fs = std::filesystem;
using test::WebServer;
using ::testing::HasSubstr;
using ::testing::Not;

// The feed: a file of the test data (series, exceptions, zones) with a name of its own.
std::string familyFeed(const std::string& extraEvent = {}) {
    std::string text = test::readFile(test::fixturePath("calendars/recurrence.ics"));
    const auto end = text.find("BEGIN:VEVENT");
    text.insert(end, "X-WR-CALNAME:Family\r\nREFRESH-INTERVAL;VALUE=DURATION:PT2H\r\n");
    if (!extraEvent.empty()) text.insert(text.find("BEGIN:VEVENT"), extraEvent);
    return text;
}

// The temporary files left anywhere under `folder`.
std::vector<std::string> temporaryFilesUnder(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// Each test with its own settings and cache folders, commands run as a person types them.
class PublishedCalendars : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    // Runs `dorvane ARGS --settings ...`: its output and messages in `printed` (its output
    // alone in `printedOut`); all it printed goes to `output` as well.
    int run(std::vector<std::string> args, std::string* printed = nullptr,
            std::string* printedOut = nullptr) {
        args.push_back("--settings");
        args.push_back(settings().string());
        std::ostringstream out, err;
        const int status = runCommand(args, out, err).value_or(-1);
        output += out.str() + err.str();
        if (printed) *printed = out.str() + err.str();
        if (printedOut) *printedOut = out.str();
        return status;
    }

    // The list `dorvane list ARGS RANGE` prints; it must succeed.
    std::string listIn(const std::vector<std::string>& range, std::vector<std::string> args) {
        args.insert(args.begin(), "list");
        args.insert(args.end(), range.begin(), range.end());
        std::string all, text;
        EXPECT_EQ(run(args, &all, &text), kSuccess) << all;
        return text;
    }

    fs::path settings() const { return folder / "config" / "settings.json"; }
    fs::path accounts() const { return folder / "config" / "accounts.json"; }

    test::TemporaryFolder folder;
    std::string output;  // everything every command printed
};

TEST_F(PublishedCalendars, ListsWhatTheFileListsAndASecondSyncCostsOneConditionalRequest) {
    WebServer server;
    server.publish("/feeds/family.ics", familyFeed());
    const fs::path sameFile = folder / "family.ics";
    test::writeFile(sameFile, familyFeed());
    const std::vector<std::string> range = {"--from", "2026-03-01", "--to", "2026-05-31"};
    auto listed = [&](const std::vector<std::string>& args) { return listIn(range, args); };
    // The file as a source of its own, before the account exists.
    const std::string fromFile = listed({"--no-desktop-store", "--source", sameFile.string()});
    EXPECT_THAT(fromFile, HasSubstr("Weekly moved to May"));

    std::string printed;
    ASSERT_EQ(
        run({"accounts", "add", "family", "--url", server.url("/feeds/family.ics")}, &printed),
        kSuccess)
        << printed;
    EXPECT_THAT(printed, HasSubstr("added the published calendar family (" + server.root() +
                                   "…): \"Family\""));
    ASSERT_EQ(run({"sync", "family"}, &printed), kSuccess) << printed;
    EXPECT_THAT(printed, HasSubstr("family: 1 calendar, 1 fetched"));
    ASSERT_EQ(run({"calendars", "--no-desktop-store"}, &printed), kSuccess);
    EXPECT_THAT(printed, HasSubstr("Family\tweb:family\tWeb\n"));
    EXPECT_EQ(listed({"--no-desktop-store", "--calendar", "Family"}), fromFile);

    // Nothing changed: one conditional request, answered 304 without a body.
    const std::size_t before = server.requests().size();
    ASSERT_EQ(run({"sync", "family"}, &printed), kSuccess) << printed;
    EXPECT_THAT(printed, HasSubstr("family: 1 calendar, 0 fetched, 0 removed, 1 requests"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const WebServer::Request& again = requests.back();
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.bodyBytesSent, 0);
    EXPECT_FALSE(again.ifNoneMatch.empty());
    EXPECT_FALSE(again.ifModifiedSince.empty());
    std::cout << "[ figures  ] first fetch " << requests[before - 1].bytesSent
              << " bytes sent by the server (body " << requests[before - 1].bodyBytesSent
              << ", gzip); unchanged sync: 1 request, " << again.bytesSent << " bytes, body "
              << again.bodyBytesSent << "\n";
    EXPECT_LT(requests[before - 1].bodyBytesSent,
              static_cast<long>(familyFeed().size()));  // it came compressed

    // A changed feed is fetched anew; a cut or broken one keeps the last good copy and says
    // when that was fetched; so does a server that is gone.
    server.publish("/feeds/family.ics",
                   familyFeed("BEGIN:VEVENT\r\nUID:picnic@test\r\nDTSTART:20260410T100000Z\r\n"
                              "DTEND:20260410T120000Z\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\n"));
    ASSERT_EQ(run({"sync"}, &printed), kSuccess) << printed;
    EXPECT_THAT(printed, HasSubstr("family: 1 calendar, 1 fetched"));
    const std::string withPicnic = listed({"--no-desktop-store"});
    EXPECT_THAT(withPicnic, HasSubstr("Picnic"));
    const std::string whole = familyFeed("X-EXTRA:longer\r\n");
    for (const std::string& bad :
         {whole.substr(0, whole.size() / 2), std::string("<html>Moved</html>\n")}) {
        server.publish("/feeds/family.ics", bad);
        EXPECT_EQ(run({"sync", "family"}, &printed), kSourceFailed);
        EXPECT_THAT(printed, HasSubstr("family: "));
        EXPECT_THAT(printed, HasSubstr("last synced 20"));
        EXPECT_EQ(listed({"--no-desktop-store"}), withPicnic);
    }
    server.stop();
    EXPECT_EQ(run({"sync", "family"}, &printed), kSourceFailed);
    EXPECT_THAT(printed, HasSubstr("cannot connect to " + server.root() + "…"));
    EXPECT_EQ(listed({"--no-desktop-store"}), withPicnic);
}

// A feed's answer is streamed to a file beside its copy, not held in memory: a large feed is
// listed as its file is, and an endless answer is stopped at the largest body taken, by a check
// and by a sync alike; none leaves a temporary file.
TEST_F(PublishedCalendars, ALargeFeedIsListedAsItsFileAndAnEndlessOneStoppedWithoutATrace) {
    WebServer server;
    const std::string large =
        bench::generateCalendar({.seed = 11, .events = 3000, .firstYear = 2020, .years = 10});
    ASSERT_GT(large.size(), std::size_t{512} * 1024);
    server.publish("/feeds/large.ics", large);
    test::writeFile(folder / "large.ics", large);
    const std::vector<std::string> range = {"--from", "2026-01-01", "--to", "2026-06-30"};
    auto listed = [&](const std::vector<std::string>& args) { return listIn(range, args); };
    std::string printed;
    ASSERT_EQ(run({"accounts", "add", "large", "--url", server.url("/feeds/large.ics")}, &printed),
              kSuccess)
        << printed;
    ASSERT_EQ(run({"sync", "large"}, &printed), kSuccess) << printed;
    const std::string fromFeed = listed({"--no-desktop-store", "--calendar", "web:large"});
    EXPECT_THAT(fromFeed, HasSubstr("2026"));
    const std::string file = fs::canonical(folder / "large.ics").string();
    EXPECT_TRUE(fromFeed == listed({"--no-desktop-store", "--source", file, "--calendar", file}));
    EXPECT_THAT(temporaryFilesUnder(folder / "cache"), ::testing::IsEmpty());

    test::StallingHttpServer endless("127.0.0.1", [](const std::string&) {
        test::StallingHttpServer::Answer answer;
        answer.contentType = "text/calendar";
        answer.body = "BEGIN:VCALENDAR\r\nX-FILLER:" + std::string(4000, 'x') + "\r\n";
        answer.endless = true;
        return answer;
    });
    caldav::Account feed;
    feed.name = "endless";
    feed.kind = caldav::AccountKind::Web;
    feed.passwordSource = caldav::PasswordSourceKind::None;
    feed.url = "http://127.0.0.1:" + std::to_string(endless.port()) + "/feed.ics";
    caldav::SyncOptions options;
    options.largestBody = 4 * 1024 * 1024;
    try {
        caldav::checkPublished(feed, "", options);
        ADD_FAILURE() << "an endless answer was taken";
    } catch (const caldav::SyncFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("is too large"));
    }
    const fs::path root = folder / "cache" / "dorvane" / "caldav";
    const caldav::AccountSyncResult result = caldav::syncPublished(feed, root, options);
    EXPECT_FALSE(result.succeeded);
    EXPECT_THAT(result.failure, HasSubstr("is too large"));
    EXPECT_EQ(endless.requests(), 2);
    EXPECT_THAT(temporaryFilesUnder(folder / "cache"), ::testing::IsEmpty());
    EXPECT_TRUE(listed({"--no-desktop-store", "--calendar", "web:large"}) == fromFeed);
}

// A published calendar and a file of the same title are told apart by where each comes from,
// in `calendars` and `--calendar`, so that neither is listed twice.
TEST_F(PublishedCalendars, ACalendarOfTheSameTitleElsewhereIsToldApart) {
    WebServer server;
    server.publish("/feeds/family.ics", familyFeed());
    const fs::path sameFile = folder / "family.ics";
    test::writeFile(sameFile, familyFeed());
    std::string printed;
    ASSERT_EQ(
        run({"accounts", "add", "family", "--url", server.url("/feeds/family.ics")}, &printed),
        kSuccess)
        << printed;
    ASSERT_EQ(run({"sync", "family"}, &printed), kSuccess) << printed;
    const std::vector<std::string> sources = {"--no-desktop-store", "--source", sameFile.string()};
    auto withSources = [&](std::vector<std::string> args) {
        args.insert(args.end(), sources.begin(), sources.end());
        return args;
    };
    ASSERT_EQ(run(withSources({"calendars"}), &printed), kSuccess) << printed;
    const std::string file = fs::canonical(sameFile).string();
    EXPECT_THAT(printed, HasSubstr("Family (family)\tweb:family\tWeb\n"));
    EXPECT_THAT(printed, HasSubstr("Family (" + file + ")\t" + file + "\tfile\n"));

    std::string fromFile, fromFeed, all;
    const std::vector<std::string> range = {"--from", "2026-03-01", "--to", "2026-05-31"};
    auto list = [&](const std::string& calendar, std::string* out) {
        std::vector<std::string> args = withSources({"list", "--calendar", calendar});
        args.insert(args.end(), range.begin(), range.end());
        return run(args, &all, out);
    };
    ASSERT_EQ(list("Family (" + file + ")", &fromFile), kSuccess) << all;
    ASSERT_EQ(list("Family (family)", &fromFeed), kSuccess) << all;
    EXPECT_THAT(fromFile, HasSubstr("Weekly moved to May"));
    EXPECT_EQ(fromFeed, fromFile);  // one calendar each: nothing twice
    EXPECT_EQ(list("Family", &fromFeed), kUsageError);
    EXPECT_THAT(all, HasSubstr("'Family (family)' (web:family)"));
}

// The address of a private feed is its password: shown as scheme and host only, in every
// output and every file but the accounts file, which only its owner may read.
TEST_F(PublishedCalendars, TheSecretAddressAppearsOnlyInTheOwnersAccountsFile) {
    const std::string token = "s3cr3t-t0ken-7d1e";
    WebServer server;
    const std::string path = "/private/" + token + "/basic.ics";
    server.publish(path, familyFeed());
    test::writeFile(folder / "wrong", "not it");
    test::writeFile(folder / "password", WebServer::password);
    const std::string secretUrl = server.url(path) + "?key=" + token;

    EXPECT_EQ(run({"accounts", "add", "club", "--url", secretUrl}), kSourceFailed);
    EXPECT_EQ(run({"accounts", "add", "club", "--url", secretUrl, "--user", WebServer::user,
                   "--password-command", "cat '" + (folder / "wrong").string() + "'"}),
              kSourceFailed);
    EXPECT_THAT(output, HasSubstr("wrong user name or password (401) for " + server.root() + "…"));
    ASSERT_EQ(run({"accounts", "add", "club", "--url", secretUrl, "--user", WebServer::user,
                   "--password-command", "cat '" + (folder / "password").string() + "'"}),
              kSuccess)
        << output;
    EXPECT_EQ(run({"accounts", "add", "club", "--url", secretUrl}), kUsageError);
    EXPECT_EQ(run({"accounts", "list"}), kSuccess);
    EXPECT_EQ(run({"sync"}), kSuccess) << output;
    EXPECT_EQ(run({"sync", "club"}), kSuccess);
    EXPECT_EQ(run({"calendars", "--no-desktop-store"}), kSuccess);
    EXPECT_EQ(run({"list", "--no-desktop-store", "--from", "2026-03-01", "--months", "2"}),
              kSuccess);
    server.publish(path, "");
    EXPECT_EQ(run({"sync", "club"}), kSourceFailed);
    server.stop();
    EXPECT_EQ(run({"sync", "club"}), kSourceFailed);
    EXPECT_EQ(run({"accounts", "list"}), kSuccess);
    EXPECT_EQ(run({"calendars", "--no-desktop-store"}), kSuccess);
    EXPECT_THAT(output, HasSubstr("Family\tweb:club\tWeb"));
    EXPECT_THAT(output, HasSubstr("club\t" + server.root() + "…\tgrace\tpassword command\t"));
    EXPECT_THAT(output, Not(HasSubstr(token)));

    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string content = test::readFile(entry.path());
        if (entry.path() == accounts()) {
            EXPECT_THAT(content, HasSubstr(token));
            struct stat info {};
            ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        } else {
            EXPECT_THAT(content, Not(HasSubstr(token))) << entry.path();
        }
    }
    EXPECT_GT(files, 4);
}

// A webcals:// address is https; Radicale answers GET of a collection with the whole calendar.
TEST_F(PublishedCalendars, AWebcalsAddressIsFetchedOverHttpsWithItsLogin) {
    test::RadicaleServer server(test::RadicaleServer::Transport::Https);
    server.makeCalendar("/ada/team/", "Team");
    server.put("/ada/team/kickoff.ics",
               test::eventObject("kickoff", "Kickoff", "20270301T090000Z"));
    test::writeFile(folder / "password", test::RadicaleServer::password);
    const std::string address = "webcals" + server.url("/ada/team/").substr(5);
    std::string printed;
    ASSERT_EQ(run({"accounts", "add", "team", "--url", address, "--user", "ada", "--ca-file",
                   server.certificateFile().string(), "--password-command",
                   "cat '" + (folder / "password").string() + "'"},
                  &printed),
              kSuccess)
        << printed;
    EXPECT_THAT(printed, HasSubstr("added the published calendar team (https://127.0.0.1:"));
    ASSERT_EQ(run({"sync", "team"}, &printed), kSuccess) << printed;
    ASSERT_EQ(run({"calendars", "--no-desktop-store"}, &printed), kSuccess);
    EXPECT_THAT(printed, HasSubstr("\tweb:team\tWeb\n"));
    ASSERT_EQ(
        run({"list", "--no-desktop-store", "--from", "2027-03-01", "--to", "2027-03-02"}, &printed),
        kSuccess);
    EXPECT_THAT(printed, HasSubstr("Kickoff"));
}

// The window fetches a feed again no sooner than it asks, and never within 15 minutes.
TEST(PublishedCalendarRefresh, FollowsWhatTheFeedAsksWithinBounds) {
    using std::chrono::hours, std::chrono::minutes, std::chrono::seconds;
    struct Case {
        std::string properties;
        std::optional<seconds> asked;
        seconds interval;
    };
    const Case cases[] = {
        {"REFRESH-INTERVAL;VALUE=DURATION:PT2H\r\nX-PUBLISHED-TTL:P1D\r\n", hours(2), hours(2)},
        {"X-PUBLISHED-TTL:P1D\r\n", hours(24), hours(24)},
        {"X-PUBLISHED-TTL:PT1M\r\n", minutes(1), minutes(15)},
        {"X-PUBLISHED-TTL:P1W2D\r\n", hours(24 * 9), hours(24 * 7)},
        {"X-PUBLISHED-TTL:soon\r\n", std::nullopt, minutes(15)},
        {"", std::nullopt, minutes(15)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.properties);
        const std::string document = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + item.properties +
                                     "BEGIN:VEVENT\r\nX-PUBLISHED-TTL:PT5H\r\nEND:VEVENT\r\n"
                                     "END:VCALENDAR\r\n";
        EXPECT_EQ(caldav::askedRefreshInterval(document), item.asked);
        caldav::FeedState state;
        state.refreshInterval = item.asked;
        EXPECT_EQ(caldav::refreshIntervalOf(state), item.interval);
    }

    test::TemporaryFolder root;
    caldav::Account feed;
    feed.name = "feed";
    feed.kind = caldav::AccountKind::Web;
    const TimePoint now = test::local(2026, 12, 17, 9, 30);
    clock::pinNow(now);
    EXPECT_EQ(caldav::refreshDue(feed, root.path()), now);  // never fetched: due now
    caldav::AccountStatus status;
    status.lastAttempt = now - minutes(5);
    status.writeTo(caldav::accountFolder(root.path(), "feed"));
    caldav::FeedState asked;
    asked.refreshInterval = hours(2);
    asked.writeTo(caldav::accountFolder(root.path(), "feed"));
    EXPECT_EQ(caldav::refreshDue(feed, root.path()), now - minutes(5) + hours(2));
    feed.kind = caldav::AccountKind::CalDav;
    EXPECT_EQ(caldav::refreshDue(feed, root.path()), std::nullopt);
    clock::pinNow(std::nullopt);
}

}  // namespace
}  // namespace dorvane::cli
