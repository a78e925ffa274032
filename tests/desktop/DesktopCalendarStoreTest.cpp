// The desktop calendar store against a real one: a private store on a private session bus,
// started once for this program (DesktopStoreEnvironment.h seeds its calendars).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "calendar/CalendarSources.h"
#include "calendar/CombinedCalendarStore.h"
#include "calendar/desktop/DesktopCalendarStore.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "desktop/DesktopStoreEnvironment.h"
#include "platform/IsoDateTime.h"
#include "support/TestSupport.h"

namespace dorvane {

void PrintTo(const StoreCalendar& calendar, std::ostream* out) {
    *out << '{' << calendar.title << ", " << calendar.calendarIdentifier << ", " << calendar.kind
         << ", " << calendar.origin << '}';
}

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class StoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        store = std::make_unique<test::PrivateDesktopStore>();
        test::seedAndStart(*store);
    }
    void TearDown() override { store.reset(); }
    static inline std::unique_ptr<test::PrivateDesktopStore> store;
};
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new StoreEnvironment);

const StoreCalendar kPersonal{"Personal", "eds:system-calendar", "local", "On This Computer"};

// One line per occurrence: start, end, all-day, title and location.
std::vector<std::string> lines(const std::vector<StoreEvent>& events) {
    std::vector<std::string> result;
    for (const StoreEvent& event : events) {
        result.push_back(formatIsoDateTime(event.startDate) + " " +
                         formatIsoDateTime(event.endDate) + (event.isAllDay ? " all-day " : " ") +
                         event.title + (event.location ? " @" + *event.location : ""));
    }
    return result;
}

std::vector<StoreEvent> eventsOf(CalendarStore& store, std::vector<StoreCalendar> calendars) {
    return store.eventsMatchingPredicate(
        store.predicateForEvents(test::at("2026-03-01T00:00:00+01:00"),
                                 test::at("2026-05-01T00:00:00+02:00"), std::move(calendars)));
}

std::vector<std::string> titlesOf(const std::vector<StoreCalendar>& calendars) {
    std::vector<std::string> titles;
    for (const StoreCalendar& calendar : calendars) titles.push_back(calendar.title);
    return titles;
}

TEST(DesktopCalendarStore, ListsEnabledCalendarsByTitleWithTheirKinds) {
    DesktopCalendarStore store;
    EXPECT_EQ(store.unavailableReason(), std::nullopt);
    // The store makes "Personal" and the birthdays calendar by itself; "Old" is disabled.
    EXPECT_THAT(
        store.calendarsForEntityType(),
        ElementsAre(
            StoreCalendar{"Birthdays & Anniversaries", "eds:birthdays", "birthdays", "Contacts"},
            StoreCalendar{"Holidays", "eds:holidays", "webcal", "On The Web"}, kPersonal,
            StoreCalendar{"Work (Archive)", "eds:work-archived", "local", "Archive"},
            StoreCalendar{"Work (On This Computer)", "eds:work-here", "local",
                          "On This Computer"}));
    EXPECT_EQ(store.calendarWithIdentifier("eds:work-here")->title, "Work (On This Computer)");
    EXPECT_EQ(store.calendarWithIdentifier("eds:old"), std::nullopt);
    EXPECT_EQ(store.calendarWithIdentifier("/eds:work-here"), std::nullopt);
}

TEST(DesktopCalendarStore, GivesTheOccurrencesTheFileReaderGivesForTheSameCalendar) {
    test::PinnedLocaleAndZone pinned("en_GB.UTF-8", "Europe/Berlin");
    test::TemporaryFolder folder;
    test::writeFile(folder / "personal.ics", test::kPersonalCalendar);
    IcsCalendarStore files({{folder / "personal.ics"}});
    DesktopCalendarStore store;

    const auto events = lines(eventsOf(store, {kPersonal}));
    EXPECT_THAT(events, ElementsAreArray(lines(eventsOf(files, files.calendarsForEntityType()))));
    EXPECT_THAT(
        events,
        ElementsAre(
            "2026-03-02T09:00:00.000Z 2026-03-02T10:00:00.000Z Team meeting @Room 1",
            "2026-03-09T09:00:00.000Z 2026-03-09T10:00:00.000Z Team meeting @Room 1",
            "2026-03-10T09:30:00.000Z 2026-03-10T10:30:00.000Z Call with Pune",
            "2026-03-12T08:00:00.000Z 2026-03-12T08:30:00.000Z Dentist",
            "2026-03-24T13:00:00.000Z 2026-03-24T14:00:00.000Z Team meeting (moved) @Room 2",
            "2026-03-27T23:00:00.000Z 2026-03-30T22:00:00.000Z all-day Spring trip",
            "2026-03-30T08:00:00.000Z 2026-03-30T09:00:00.000Z Team meeting @Room 1",
            "2026-04-20T08:00:00.000Z 2026-04-20T09:00:00.000Z Team meeting @Room 1"));
    EXPECT_THAT(store.problems(), IsEmpty());
    // Asked again, with the zones the store's client kept from the first query.
    EXPECT_EQ(lines(eventsOf(store, {kPersonal})), events);
}

// The store serves an empty LOCATION as a note that it was empty, and the zones it keeps as the
// calendar defined them: the same event read from the file and from the store is the same.
TEST(DesktopCalendarStore, NotedEmptyPlacesAndZonesDescribedForAFewYearsReadAsInTheFile) {
    test::PinnedLocaleAndZone pinned("en_GB.UTF-8", "Asia/Tokyo");
    test::TemporaryFolder folder;
    test::writeFile(folder / "personal.ics", test::kPersonalCalendar);
    IcsCalendarStore files({{folder / "personal.ics"}});
    DesktopCalendarStore store;
    auto july = [](CalendarStore& from, std::vector<StoreCalendar> calendars) {
        return lines(from.eventsMatchingPredicate(
            from.predicateForEvents(test::at("2026-07-01T00:00:00Z"),
                                    test::at("2026-08-01T00:00:00Z"), std::move(calendars))));
    };
    const auto events = july(store, {kPersonal});
    EXPECT_THAT(events, ElementsAre("2026-07-07T12:00:00.000Z 2026-07-07T13:00:00.000Z Summer in "
                                    "Paris @"));
    EXPECT_EQ(events, july(files, files.calendarsForEntityType()));
    EXPECT_THAT(store.problems(), IsEmpty());
    EXPECT_THAT(files.problems(), IsEmpty());
}

TEST(DesktopCalendarStore, FloatingTimesFollowTheUsersZone) {
    DesktopCalendarStore store;
    const auto dentist = [&store] {
        std::vector<std::string> found;
        for (const std::string& line : lines(eventsOf(store, {kPersonal})))
            if (line.find("Dentist") != std::string::npos) found.push_back(line);
        return found;
    };
    {
        test::PinnedLocaleAndZone pinned("en_US.UTF-8", "America/New_York");
        EXPECT_THAT(dentist(), ElementsAre(HasSubstr("2026-03-12T13:00:00.000Z")));
    }
    test::PinnedLocaleAndZone pinned("en_GB.UTF-8", "Asia/Tokyo");
    EXPECT_THAT(dentist(), ElementsAre(HasSubstr("2026-03-12T00:00:00.000Z")));
}

TEST(CombinedCalendarStore, ListsTheDesktopStoreFirstAndOrdersEventsByStartCalendarAndTitle) {
    test::PinnedLocaleAndZone pinned("en_GB.UTF-8", "Europe/Berlin");
    test::TemporaryFolder folder;
    test::writeFile(
        folder / "standup.ics",
        test::calendarText(test::eventText("s@dorvane.test",
                                           "DTSTART;TZID=Europe/Berlin:20260302T100000\r\n"
                                           "DTEND;TZID=Europe/Berlin:20260302T101500\r\n",
                                           "A standup"),
                           "Standups"));
    const auto store = CombinedCalendarStore::open({{folder / "standup.ics"}}, true);
    EXPECT_THAT(store->notices(), IsEmpty());
    const auto calendars = store->calendarsForEntityType();
    EXPECT_THAT(titlesOf(calendars),
                ElementsAre("Birthdays & Anniversaries", "Holidays", "Personal", "Work (Archive)",
                            "Work (On This Computer)", "Standups"));
    const StoreCalendar standups = calendars.back();
    EXPECT_EQ(standups.kind, "file");
    EXPECT_EQ(store->calendarWithIdentifier(kPersonal.calendarIdentifier), kPersonal);
    EXPECT_EQ(store->calendarWithIdentifier(standups.calendarIdentifier), standups);
    // Each identifier goes to the one backend of its form; none of a form no backend gives.
    EXPECT_EQ(store->calendarWithIdentifier("eds:gone"), std::nullopt);
    EXPECT_TRUE(store->ownsIdentifier("eds:gone"));
    EXPECT_TRUE(store->ownsIdentifier((folder / "gone.ics").string()));
    EXPECT_FALSE(store->ownsIdentifier("standup.ics"));
    EXPECT_FALSE(store->ownsIdentifier("caldav:account:https://example.test/c/"));

    // Same start: the calendar named first comes first, whatever the titles.
    auto firstTwo = [&](std::vector<StoreCalendar> order) {
        auto events = lines(eventsOf(*store, std::move(order)));
        events.resize(2);
        return events;
    };
    EXPECT_THAT(firstTwo({standups, kPersonal}),
                ElementsAre(HasSubstr("A standup"), HasSubstr("Team meeting")));
    EXPECT_THAT(firstTwo({kPersonal, standups}),
                ElementsAre(HasSubstr("Team meeting"), HasSubstr("A standup")));
    EXPECT_THAT(store->problems(), IsEmpty());
}

TEST(CombinedCalendarStore, LeavesTheDesktopStoresOwnFilesToIt) {
    const auto withStore = CombinedCalendarStore::open(CalendarSources::standardPlaces(), true);
    const auto filesOnly = CombinedCalendarStore::open(CalendarSources::standardPlaces(), false);
    auto kinds = [](CalendarStore& store) {
        std::vector<std::string> result;
        for (const StoreCalendar& calendar : store.calendarsForEntityType())
            result.push_back(calendar.title + "/" + calendar.kind);
        return result;
    };
    EXPECT_THAT(kinds(*withStore), Not(Contains("system/file")));
    EXPECT_THAT(kinds(*withStore), Contains("Personal/local"));
    EXPECT_THAT(kinds(*filesOnly), Contains("system/file"));
    EXPECT_THAT(kinds(*filesOnly), Not(Contains("Personal/local")));
}

struct CommandResult {
    int status;
    std::string out, err;
};

CommandResult calendarsCommand(std::vector<std::string> args) {
    args.insert(args.begin(), "calendars");
    std::ostringstream out, err;
    const int status = cli::runCommand(args, out, err).value_or(-1);
    return {status, out.str(), err.str()};
}

TEST(CalendarsCommand, PrintsTitleIdentifierAndKindOfBothStores) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "trips.ics", test::calendarText(""));
    const std::string trips = fs::canonical(folder / "trips.ics").string();

    const CommandResult both = calendarsCommand({"--source", trips});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.err, "");
    EXPECT_THAT(both.out, HasSubstr("Personal\teds:system-calendar\tlocal\n"));
    EXPECT_THAT(both.out, HasSubstr("Holidays\teds:holidays\twebcal\n"));
    EXPECT_THAT(both.out, HasSubstr("\ntrips\t" + trips + "\tfile\n"));

    const CommandResult filesOnly = calendarsCommand({"--no-desktop-store", "--source", trips});
    EXPECT_EQ(filesOnly.status, 0);
    EXPECT_EQ(filesOnly.out, "trips\t" + trips + "\tfile\n");
}

TEST(CalendarsCommand, SaysOnStandardErrorThatThereIsNoStoreAndListsTheFiles) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "trips.ics", test::calendarText(""));
    // A process of its own: this one is tied to the private bus.
    const std::string command =
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-bus").string() +
        " '" DORVANE_CLI "' calendars --source '" + (folder / "trips.ics").string() + "' 2>'" +
        (folder / "err").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_THAT(out, HasSubstr("trips\t"));
    EXPECT_THAT(out, Not(HasSubstr("eds:")));
    EXPECT_THAT(test::readFile(folder / "err"),
                HasSubstr("the desktop calendar store is not available"));
}

TEST(ListCommand, ListsAStoreCalendarAsTheSameEventsInAFile) {
    test::PinnedLocaleAndZone pinned("en_GB.UTF-8", "Europe/Berlin");
    test::TemporaryFolder folder;
    test::writeFile(folder / "personal.ics", test::kPersonalCalendar);
    auto list = [](std::vector<std::string> args) {
        for (const char* more : {"--from", "2026-03-01", "--to", "2026-04-30"})
            args.push_back(more);
        std::ostringstream out, err;
        args.insert(args.begin(), "list");
        EXPECT_EQ(cli::runCommand(args, out, err).value_or(-1), 0) << err.str();
        return out.str();
    };
    const std::string fromStore = list({"--calendar", "Personal"});
    EXPECT_THAT(fromStore, HasSubstr("Team meeting (moved)"));
    EXPECT_EQ(fromStore, list({"--no-desktop-store", "--source", (folder / "personal.ics").string(),
                               "--calendar", "personal"}));
}

}  // namespace
}  // namespace dorvane
