#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "caldav/RadicaleServer.h"
#include "calendar/caldav/CalendarSync.h"
#include "calendar/caldav/Discovery.h"
#include "calendar/ics/IcsCalendarStore.h"

namespace dorvane::caldav {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using test::sharedRadicale;

// Work and Home hold events, beside a task list and an address book that must be left out.
// Work holds a daily series with one day taken out and one occurrence moved.
class SeededServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool seeded = false;
        if (std::exchange(seeded, true)) return;
        RadicaleServer& server = sharedRadicale();
        server.makeCalendar("/ada/work/", "Work");
        server.makeCalendar("/ada/home/", "Home");
        server.makeCalendar("/ada/tasks/", "Tasks", "VTODO");
        server.makeAddressBook("/ada/contacts/", "Contacts");
        server.put("/ada/work/review.ics",
                   test::eventObject("review", "Design review", "20270105T140000Z"));
        server.put("/ada/work/standup.ics",
                   test::calendarText(
                       test::eventText("standup",
                                       "DTSTART:20270104T080000Z\r\nDURATION:PT15M\r\n"
                                       "RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20270106T080000Z\r\n",
                                       "Standup") +
                       test::eventText("standup",
                                       "RECURRENCE-ID:20270107T080000Z\r\n"
                                       "DTSTART:20270107T120000Z\r\nDURATION:PT15M\r\n",
                                       "Standup (moved)")));
        server.put("/ada/home/dentist.ics",
                   test::eventObject("dentist", "Dentist", "20270106T070000Z"));
        server.put("/ada/tasks/taxes.ics",
                   test::calendarText("BEGIN:VTODO\r\nUID:taxes\r\nDTSTAMP:20260101T000000Z\r\n"
                                      "SUMMARY:Taxes\r\nEND:VTODO\r\n"));
    }

    static WebAddress address(const std::string& path) {
        return *WebAddress::parse(sharedRadicale().url(path));
    }

    static HttpClient clientFor(const std::string& password = RadicaleServer::password) {
        return HttpClient(address("/"), {RadicaleServer::user, password}, std::nullopt);
    }

    static RemoteCalendar remote(DavSession& session, const std::string& path) {
        const auto account = discoverCalendars(session, address("/"));
        for (const RemoteCalendar& calendar : account.calendars) {
            if (calendar.address.path == path) return calendar;
        }
        throw std::runtime_error("no calendar at " + path);
    }

    test::TemporaryFolder cache;
};

TEST_F(SeededServer, DiscoveryFromTheServerRootFindsTheEventCalendarsOnly) {
    HttpClient client = clientFor();
    DavSession session(client);
    const DiscoveredAccount account = discoverCalendars(session, address("/"));

    EXPECT_EQ(account.principal.path, "/ada/");
    EXPECT_EQ(account.calendarHome.path, "/ada/");
    std::vector<std::string> names;
    for (const RemoteCalendar& calendar : account.calendars) {
        if (calendar.address.path == "/ada/work/" || calendar.address.path == "/ada/home/") {
            names.push_back(calendar.displayName);
            EXPECT_FALSE(calendar.ctag.empty());
            EXPECT_TRUE(calendar.offersSyncCollection);
            EXPECT_EQ(calendar.color, "#1f6febff");
        }
        EXPECT_NE(calendar.displayName, "Tasks");
        EXPECT_NE(calendar.displayName, "Contacts");
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Home", "Work"}));
}

TEST_F(SeededServer, DiscoveryFromAPathBelowTheRootAlsoFindsTheCalendars) {
    HttpClient client = clientFor();
    DavSession session(client);
    const DiscoveredAccount account = discoverCalendars(session, address("/ada/work/"));
    EXPECT_EQ(account.calendarHome.path, "/ada/");
    EXPECT_GE(account.calendars.size(), 2u);
}

TEST_F(SeededServer, TheMirrorReadsLikeFilesWithTheSeriesExceptionAndTheMovedOccurrence) {
    HttpClient client = clientFor();
    DavSession session(client);
    const RemoteCalendar work = remote(session, "/ada/work/");
    CalendarMirror mirror(cache / "work");
    const SyncCounts counts = syncCalendar(session, work, mirror);
    EXPECT_EQ(counts, (SyncCounts{2, 0}));

    IcsCalendarStore store({{CalendarMirror::liveIn(cache / "work")->files, true, false}});
    const auto calendars = store.calendarsForEntityType();
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(calendars[0].title, "Work");
    const auto events = store.eventsMatchingPredicate(store.predicateForEvents(
        test::at("2027-01-04T00:00:00Z"), test::at("2027-01-09T00:00:00Z"), calendars));
    std::vector<std::pair<std::string, TimePoint>> seen;
    for (const StoreEvent& event : events) seen.emplace_back(event.title, event.startDate);
    const std::vector<std::pair<std::string, TimePoint>> expected = {
        {"Standup", test::at("2027-01-04T08:00:00Z")},
        {"Standup", test::at("2027-01-05T08:00:00Z")},
        {"Design review", test::at("2027-01-05T14:00:00Z")},
        {"Standup (moved)", test::at("2027-01-07T12:00:00Z")},
        {"Standup", test::at("2027-01-08T08:00:00Z")},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(store.problems().empty());
}

// Both ways of finding changes, against one calendar each: first sync, nothing changed, one
// change and one deletion. The server's storage never changes through a sync.
class IncrementalSync : public SeededServer, public ::testing::WithParamInterface<ChangeListing> {};

TEST_P(IncrementalSync, FetchesOnlyWhatChangedAndRemovesWhatWasDeleted) {
    RadicaleServer& server = sharedRadicale();
    const std::string path =
        GetParam() == ChangeListing::EtagsOnly ? "/ada/by-etags/" : "/ada/by-sync-token/";
    server.makeCalendar(path, "Incremental");
    for (const char* name : {"a", "b", "c"}) {
        server.put(path + name + ".ics", test::eventObject(name, name, "20270110T090000Z"));
    }
    HttpClient client = clientFor();
    DavSession session(client);
    CalendarMirror mirror(cache / "mirror");
    auto syncNow = [&] {
        const auto before = server.storageSnapshot();
        const SyncCounts counts = syncCalendar(session, remote(session, path), mirror, GetParam());
        EXPECT_EQ(server.storageSnapshot(), before) << "a sync changed the server's storage";
        return counts;
    };
    auto mirroredSummaries = [&] {
        std::vector<std::string> summaries;
        for (const auto& entry :
             fs::directory_iterator(CalendarMirror::liveIn(cache / "mirror")->files)) {
            if (entry.path().extension() != ".ics") continue;
            const std::string text = test::readFile(entry.path());
            const auto start = text.find("SUMMARY:") + 8;
            summaries.push_back(text.substr(start, text.find_first_of("\r\n", start) - start));
        }
        std::sort(summaries.begin(), summaries.end());
        return summaries;
    };

    EXPECT_EQ(syncNow(), (SyncCounts{3, 0}));
    EXPECT_EQ(mirroredSummaries(), (std::vector<std::string>{"a", "b", "c"}));

    const auto dataBefore = client.totals();
    EXPECT_EQ(syncNow(), (SyncCounts{0, 0}));
    // Only the discovery's PROPFINDs went out: no listing, no calendar data.
    const auto discoveryOnly = client.totals();
    HttpClient probe = clientFor();
    DavSession probeSession(probe);
    remote(probeSession, path);
    EXPECT_EQ(discoveryOnly.requests - dataBefore.requests, probe.totals().requests);

    server.put(path + "b.ics", test::eventObject("b", "b changed", "20270110T090000Z"));
    server.remove(path + "c.ics");
    EXPECT_EQ(syncNow(), (SyncCounts{1, 1}));
    EXPECT_EQ(mirroredSummaries(), (std::vector<std::string>{"a", "b changed"}));
    EXPECT_EQ(test::readFile(CalendarMirror::liveIn(cache / "mirror")->files / "displayname"),
              "Incremental\n");
}

INSTANTIATE_TEST_SUITE_P(Listing, IncrementalSync,
                         ::testing::Values(ChangeListing::PreferSyncCollection,
                                           ChangeListing::EtagsOnly),
                         [](const auto& testInfo) {
                             return testInfo.param == ChangeListing::EtagsOnly ? "Etags"
                                                                               : "SyncCollection";
                         });

TEST_F(SeededServer, AWrongPasswordIsReportedAsSuch) {
    HttpClient client = clientFor("not the password");
    DavSession session(client);
    try {
        discoverCalendars(session, address("/"));
        FAIL() << "discovery succeeded with a wrong password";
    } catch (const SyncFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::Unauthorized);
        EXPECT_NE(std::string(failure.what()).find("401"), std::string::npos) << failure.what();
    }
}

TEST_F(SeededServer, AStoppedServerCannotBeConnected) {
    sharedRadicale().stop();
    HttpClient client = clientFor();
    DavSession session(client);
    try {
        discoverCalendars(session, address("/"));
        ADD_FAILURE() << "discovery succeeded with the server stopped";
    } catch (const SyncFailure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::CannotConnect) << failure.what();
    }
    sharedRadicale().start();
}

}  // namespace
}  // namespace dorvane::caldav
