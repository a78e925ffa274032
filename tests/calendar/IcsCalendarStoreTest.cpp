/*
 * Runs the .ics calendar store on fixtures and on files written into temporary folders, and
 * compares its answers with exact UTC text. A typical test builds a store from paths, asks it for
 * its calendars, turns a half-open range and those calendars into a predicate, and renders the
 * matching events. Problems are asked for after the calls that read the sources. Several tests pin
 * the locale and zone first, so that floating and all-day times come out the same on every
 * machine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "platform/IsoDateTime.h"
#include "support/TestSupport.h"

namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::fixturePath;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

fs::path calendarsPath(const std::string& name) { return fixturePath("calendars/" + name); }

// Drops zero milliseconds to keep the expected strings short: "2026-03-02T08:00:00.000Z" becomes
// "2026-03-02T08:00:00Z". Other milliseconds stay in the text, so a time that is off by a fraction
// of a second still fails its comparison.
std::string shortIso(TimePoint moment) {
    std::string text = formatIsoDateTime(moment);
    const auto millis = text.find(".000");
    if (millis != std::string::npos) text.erase(millis, 4);
    return text;
}

// "Title 2026-03-02T08:00:00Z/2026-03-02T09:00:00Z", with " (all day)" for all-day events.
std::string describe(const StoreEvent& event) {
    return event.title + " " + shortIso(event.startDate) + "/" + shortIso(event.endDate) +
           (event.isAllDay ? " (all day)" : "");
}

std::vector<std::string> describeAll(const std::vector<StoreEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(describe(event));
    return result;
}

// Keeps the order of the paths, which tests rely on when they index the calendars. The loading
// mode stays at the constructor's default; tests that compare the modes build their stores
// themselves.
IcsCalendarStore storeOf(const std::vector<fs::path>& paths) {
    std::vector<CalendarSource> sources;
    for (const auto& path : paths) sources.push_back({path, true, false});
    return IcsCalendarStore(std::move(sources));
}

// Every event of every calendar of `store` in [start, end).
std::vector<StoreEvent> eventsIn(IcsCalendarStore& store, std::string_view start,
                                 std::string_view end) {
    // Asks the store for its calendars on every call, so a test need not have done so before.
    return store.eventsMatchingPredicate(
        store.predicateForEvents(at(start), at(end), store.calendarsForEntityType()));
}

// Searching backwards from position 0 can match only at the very start, so this is a test for a
// prefix. "Weekly" therefore keeps "Weekly moved to May" as well, and the order of the events left
// is unchanged.
std::vector<StoreEvent> titled(std::vector<StoreEvent> events, const std::string& prefix) {
    std::erase_if(events, [&](const StoreEvent& e) { return e.title.rfind(prefix, 0) != 0; });
    return events;
}

// --- Recurrence -----------------------------------------------------------------------------

TEST(IcsRecurrence, OverridesExceptionsAndExtraDatesReplaceTheirOccurrences) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    auto store = storeOf({calendarsPath("recurrence.ics")});
    // Mar 9 is an EXDATE, Mar 16 moved to the 17th, Mar 23 cancelled, Mar 30 moved out to May,
    // Apr 6 moved into March; Mar 11 is an RDATE with the series' length.
    EXPECT_THAT(describeAll(titled(eventsIn(store, "2026-03-01T00:00:00Z", "2026-04-01T00:00:00Z"),
                                   "Weekly")),
                ElementsAre("Weekly 2026-03-02T08:00:00Z/2026-03-02T09:00:00Z",
                            "Weekly moved from April 2026-03-05T08:00:00Z/2026-03-05T09:00:00Z",
                            "Weekly 2026-03-11T11:00:00Z/2026-03-11T12:00:00Z",
                            "Weekly moved a day 2026-03-17T13:00:00Z/2026-03-17T14:00:00Z"));
    // The occurrence of Mar 30 is found by its new date, though its own day lies in the range
    // asked before. Nothing shows on Apr 6, whose occurrence moved to March. 07:00Z is 09:00 in
    // Berlin's summer time, just as 08:00Z was in winter.
    EXPECT_THAT(describeAll(titled(eventsIn(store, "2026-04-01T00:00:00Z", "2026-06-01T00:00:00Z"),
                                   "Weekly")),
                ElementsAre("Weekly moved to May 2026-05-01T07:00:00Z/2026-05-01T08:00:00Z"));
}

TEST(IcsRecurrence, CancelledSeriesNeverAppearsAndEndlessRuleStopsAtRangeEnd) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    auto store = storeOf({calendarsPath("recurrence.ics")});
    // A single day is asked of a rule without an end, so the expansion has to stop at the range's
    // end for the call to return. The events are not filtered by title, so an occurrence of the
    // cancelled series would show up as an extra element.
    const auto events = eventsIn(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z");
    EXPECT_THAT(describeAll(events),
                ElementsAre("Every day since 2000 2026-03-10T07:00:00Z/2026-03-10T07:15:00Z"));
}

// --- Zones and all-day events under two user zones ------------------------------------------

struct ZoneCase {
    // The zone the user is in, pinned for the case; the event may be written in another one.
    const char* userZone;
    // Compared in full with each event's title, to pick this case's events out of the fixture all
    // cases share.
    const char* title;
    // The occurrences in start order, in the form describe() gives.
    std::vector<std::string> expected;
};

// GoogleTest finds this function through the parameter's namespace and prints a failing case with
// it, such as "Utc in Asia/Tokyo". Without it the struct would be shown as raw bytes.
void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.title << " in " << c.userZone; }

class IcsZones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(IcsZones, ConvertsEachKindOfTime) {
    const ZoneCase& c = GetParam();
    // Pinned before the store is built and asked, because floating and all-day times are resolved
    // in the user's zone: the "Floating" event at 12:00 is 11:00Z in Berlin but 03:00Z in Tokyo.
    test::PinnedLocaleAndZone pinned("en_GB", c.userZone);
    auto store = storeOf({calendarsPath("zones.ics")});
    auto events = eventsIn(store, "2026-03-01T00:00:00Z", "2026-04-01T00:00:00Z");
    std::erase_if(events, [&](const StoreEvent& e) { return e.title != c.title; });
    EXPECT_EQ(describeAll(events), c.expected);
}

// Events with a zone of their own or in UTC must give the same instants for either user, while
// floating and all-day ones must move with the user. "Span" covers three days from Mar 27: 72
// hours in Tokyo but 71 in Berlin, where the clocks go forward on Mar 29. Its end can therefore
// not be found by adding 24 hours for each day.
INSTANTIATE_TEST_SUITE_P(
    Table, IcsZones,
    ::testing::Values(
        // A zone defined in the file, across its own daylight-saving change on Mar 8.
        ZoneCase{"Europe/Berlin",
                 "Hereland",
                 {"Hereland 2026-03-07T09:00:00Z/2026-03-07T10:00:00Z",
                  "Hereland 2026-03-08T08:00:00Z/2026-03-08T09:00:00Z"}},
        ZoneCase{"Asia/Tokyo",
                 "Hereland",
                 {"Hereland 2026-03-07T09:00:00Z/2026-03-07T10:00:00Z",
                  "Hereland 2026-03-08T08:00:00Z/2026-03-08T09:00:00Z"}},
        // The system's zone data, across the change of Mar 29.
        ZoneCase{"Asia/Tokyo",
                 "Berlin",
                 {"Berlin 2026-03-28T09:00:00Z/2026-03-28T10:00:00Z",
                  "Berlin 2026-03-29T08:00:00Z/2026-03-29T09:00:00Z"}},
        ZoneCase{"Europe/Berlin", "Utc", {"Utc 2026-03-10T12:00:00Z/2026-03-10T13:00:00Z"}},
        ZoneCase{"Asia/Tokyo", "Utc", {"Utc 2026-03-10T12:00:00Z/2026-03-10T13:00:00Z"}},
        ZoneCase{
            "Europe/Berlin", "Floating", {"Floating 2026-03-10T11:00:00Z/2026-03-10T12:00:00Z"}},
        ZoneCase{"Asia/Tokyo", "Floating", {"Floating 2026-03-10T03:00:00Z/2026-03-10T04:00:00Z"}},
        // All-day: local midnight of the first day to local midnight after the last; the
        // Berlin span ends after the change to summer time.
        ZoneCase{
            "Europe/Berlin", "Span", {"Span 2026-03-26T23:00:00Z/2026-03-29T22:00:00Z (all day)"}},
        ZoneCase{
            "Asia/Tokyo", "Span", {"Span 2026-03-26T15:00:00Z/2026-03-29T15:00:00Z (all day)"}},
        ZoneCase{"Europe/Berlin",
                 "One day",
                 {"One day 2026-03-09T23:00:00Z/2026-03-10T23:00:00Z (all day)"}},
        ZoneCase{"Asia/Tokyo",
                 "One day",
                 {"One day 2026-03-09T15:00:00Z/2026-03-10T15:00:00Z (all day)"}},
        ZoneCase{"Europe/Berlin",
                 "Two days",
                 {"Two days 2026-03-11T23:00:00Z/2026-03-13T23:00:00Z (all day)"}},
        ZoneCase{"Asia/Tokyo",
                 "Two days",
                 {"Two days 2026-03-11T15:00:00Z/2026-03-13T15:00:00Z (all day)"}}),
    test::ReadableCaseName());

// --- Range boundaries, titles and locations -------------------------------------------------

TEST(IcsEvents, OverlapBoundariesTitlesAndLocations) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    auto store = storeOf({calendarsPath("boundaries.ics")});
    // An event is in when it starts before 11:00 and ends after 10:00. An event of no length is in
    // when its instant lies in the range, so the untitled one at 10:00 counts although it also
    // ends exactly at the range's start.
    const auto events = eventsIn(store, "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    // Out: ends exactly at the range start, starts exactly at its end, an instant at its end.
    EXPECT_THAT(describeAll(events),
                ElementsAre("Covers range 2026-03-10T08:00:00Z/2026-03-10T12:00:00Z",
                            "Straddles start 2026-03-10T09:30:00Z/2026-03-10T10:30:00Z",
                            " 2026-03-10T10:00:00Z/2026-03-10T10:00:00Z",
                            "Duration only 2026-03-10T10:15:00Z/2026-03-10T10:45:00Z"));
    // Stops the test on a wrong size, since the lines below index the events directly.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].location, std::optional<std::string>(""));  // empty LOCATION
    EXPECT_EQ(events[1].location, std::optional<std::string>("Room 4"));
    EXPECT_EQ(events[2].location, std::nullopt);  // no LOCATION
    EXPECT_EQ(events[2].title, "");               // no SUMMARY
    EXPECT_FALSE(events[0].isAllDay);
    EXPECT_THAT(store.problems(), IsEmpty());  // an empty LOCATION is valid, not a problem
}

TEST(IcsEvents, OrderIsStartThenPredicateCalendarsThenTitle) {
    auto store = storeOf({calendarsPath("a.ics"), calendarsPath("b.ics")});
    const auto calendars = store.calendarsForEntityType();
    ASSERT_EQ(calendars.size(), 2u);
    // Calendars come in the order of the sources, so these are a.ics and b.ics.
    const StoreCalendar a = calendars[0], b = calendars[1];
    // Passes the calendars on in the order given, because their place in the predicate is the
    // second sort key, ahead of the title.
    auto titles = [&](std::vector<StoreCalendar> chosen) {
        std::vector<std::string> result;
        for (const auto& event : store.eventsMatchingPredicate(store.predicateForEvents(
                 at("2026-03-10T00:00:00Z"), at("2026-03-11T00:00:00Z"), chosen)))
            result.push_back(event.title);
        return result;
    };
    // "Early" leads in both orders because its start is the earliest, although it belongs to b.
    // The other three change places with the calendars alone: Beta of b comes before Alpha when b
    // is named first, and after Zeta when a is.
    EXPECT_THAT(titles({b, a}), ElementsAre("Early", "Beta", "Alpha", "Zeta"));
    EXPECT_THAT(titles({a, b}), ElementsAre("Early", "Alpha", "Zeta", "Beta"));
    // A calendar named twice gives its events twice. Each place in the list sorts as a calendar of
    // its own, so the copies follow one another as Alpha, Zeta, Alpha, Zeta and are not merged by
    // title.
    EXPECT_THAT(titles({a, a}), ElementsAre("Alpha", "Zeta", "Alpha", "Zeta"));
    // An empty list of calendars means no events; it does not stand for all calendars.
    EXPECT_THAT(titles({}), IsEmpty());
    // A calendar the store does not know adds nothing and does not keep the next one from being
    // listed.
    EXPECT_THAT(titles({StoreCalendar{"Gone", "/no/such/calendar"}, b}),
                ElementsAre("Early", "Beta"));
    EXPECT_EQ(store.calendarWithIdentifier("/no/such/calendar"), std::nullopt);
}

// --- Problems ---------------------------------------------------------------------------------

TEST(IcsProblems, BrokenFileIsReportedWithLineAndOthersStillWork) {
    // The broken file comes first, so the good one is read after the failure.
    auto store = storeOf({calendarsPath("broken.ics"), calendarsPath("a.ics")});
    // The broken file is still a calendar: its event never closed is left out.
    const auto calendars = store.calendarsForEntityType();
    ASSERT_EQ(calendars.size(), 2u);
    EXPECT_EQ(calendars[0].title, "broken");
    EXPECT_EQ(calendars[1].title, "Calendar A");
    // Both events are those of a.ics, Alpha and Zeta; the broken file adds none.
    EXPECT_EQ(eventsIn(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z").size(), 2u);
    const auto problems = store.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(fs::path(problems[0].path), calendarsPath("broken.ics"));
    EXPECT_EQ(problems[0].line, 8);  // END:VCALENDAR while BEGIN:VEVENT of line 4 is open
    // A problem with a line puts it between path and message. One without a line, as for the
    // missing file further down, has the message straight after the path.
    EXPECT_THAT(problems[0].describe(), HasSubstr("broken.ics:8: "));
}

TEST(IcsProblems, BadValueReportsItsLineAndKeepsTheRestOfTheFile) {
    auto store = storeOf({calendarsPath("bad-value.ics")});
    EXPECT_THAT(describeAll(eventsIn(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z")),
                ElementsAre("Good 2026-03-10T10:00:00Z/2026-03-10T10:00:00Z"));
    const auto problems = store.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 7);
}

TEST(IcsProblems, ContentAReaderMayIgnoreIsNoProblemButAnUnknownZoneIs) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    const fs::path file = calendarsPath("ignorable-content.ics");
    // Both ways of loading must list the same events and report the same problem, so the same
    // checks run for each on a store of its own.
    for (const auto loading : {IcsCalendarFile::Loading::Indexed, IcsCalendarFile::Loading::Full}) {
        IcsCalendarStore store({{file, true, false}}, loading);
        // Empty and unreadable values of properties not read, unknown properties and
        // components: the events are whole. A zone nobody knows changes the event's time.
        EXPECT_THAT(describeAll(eventsIn(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z")),
                    ElementsAre("Exported with extras 2026-03-10T10:00:00Z/2026-03-10T11:00:00Z",
                                "Unknown zone 2026-03-10T11:00:00Z/2026-03-10T11:00:00Z"));
        const auto problems = store.problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 27);
        EXPECT_THAT(problems[0].message, HasSubstr("Nowhere/Atlantis"));
    }
}

TEST(IcsProblems, ImpossibleTimesAndEventsOutsideTheCalendarSayWhatWasDone) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    for (const auto loading : {IcsCalendarFile::Loading::Indexed, IcsCalendarFile::Loading::Full}) {
        IcsCalendarStore store({{calendarsPath("impossible-times.ics"), true, false}}, loading);
        // The range takes in both February and March, so a DTSTART of 2026-02-30 carried over to
        // Mar 2 would be listed and fail the check.
        EXPECT_THAT(describeAll(eventsIn(store, "2026-02-01T00:00:00Z", "2026-04-01T00:00:00Z")),
                    ElementsAre("Ends before it starts 2026-03-10T12:00:00Z/2026-03-10T12:00:00Z",
                                "Negative duration 2026-03-10T13:00:00Z/2026-03-10T13:00:00Z"));
        std::vector<std::string> problems;
        // Line and message are joined into one string, so the comparison fixes the order of the
        // problems too, which here follows the lines of the file.
        for (const SourceProblem& problem : store.problems())
            problems.push_back(std::to_string(problem.line) + ": " + problem.message);
        EXPECT_THAT(
            problems,
            ElementsAre("6: DTSTART 2026-02-30 is not a date; the event is left out",
                        "13: the event ends before it starts; it is listed as lasting no time",
                        "19: the event ends before it starts; it is listed as lasting no time",
                        "23: BEGIN:VEVENT after the end of the calendar; it is left out"));
    }
}

TEST(IcsProblems, FolderWithoutCalendarFilesSaysSo) {
    test::TemporaryFolder folder;
    // A folder whose name ends in .ics is still a folder, and this one is empty, so it must be
    // searched and not parsed as a file.
    fs::create_directories(folder / "x.ics");
    fs::create_directories(folder / "only-a-pipe");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. The store has to pass over it despite its .ics name, or the test would hang.
    ASSERT_EQ(::mkfifo((folder / "only-a-pipe/events.ics").c_str(), 0600), 0);
    auto store = storeOf({folder / "x.ics", folder / "only-a-pipe"});
    EXPECT_THAT(store.calendarsForEntityType(), IsEmpty());
    const auto problems = store.problems();
    // One problem for each source, not one for the store as a whole.
    ASSERT_EQ(problems.size(), 2u);
    for (const SourceProblem& problem : problems)
        EXPECT_THAT(problem.message, HasSubstr("no calendar files (.ics)"));
}

TEST(IcsProblems, MissingExplicitSourceIsReported) {
    auto store = storeOf({calendarsPath("no-such.ics"), calendarsPath("b.ics")});
    // A missing file gives no calendar at all, unlike the broken file above, which stays in the
    // list.
    EXPECT_EQ(store.calendarsForEntityType().size(), 1u);
    const auto problems = store.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0].describe(), HasSubstr("no-such.ics: cannot be read"));
}

// --- Sources: files, folders, identifiers -----------------------------------------------------

TEST(IcsSources, FoldersNestedFoldersAndTitles) {
    auto nested = storeOf({calendarsPath("vdir")});
    const auto calendars = nested.calendarsForEntityType();
    ASSERT_EQ(calendars.size(), 2u);              // hidden folders are not calendars
    EXPECT_EQ(calendars[0].title, "home");        // no displayname: the folder's name
    EXPECT_EQ(calendars[1].title, "Work stuff");  // displayname, trimmed
    EXPECT_THAT(describeAll(nested.eventsMatchingPredicate(nested.predicateForEvents(
                    at("2026-03-10T00:00:00Z"), at("2026-03-11T00:00:00Z"), {calendars[1]}))),
                ElementsAre("One 2026-03-10T10:00:00Z/2026-03-10T10:00:00Z",
                            "Two 2026-03-10T11:00:00Z/2026-03-10T11:00:00Z"));

    // The folder found inside vdir before is now named as a source itself, which must not change
    // its title or identifier.
    auto single = storeOf({calendarsPath("vdir/work"), calendarsPath("b.ics")});
    const auto direct = single.calendarsForEntityType();
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(direct[0], calendars[1]);  // same folder, same record
    EXPECT_EQ(direct[1].title, "b");     // no X-WR-CALNAME: the file's name
}

TEST(IcsSources, FilesOfOneHeaderEachTakeTheirNameFromIt) {
    // Files written alike repeat one calendar header: each still reads its own name from it.
    test::TemporaryFolder folder;
    // All four files hold this same event, so they differ only in whether the header carries a
    // name.
    const std::string event = test::eventText("e", "DTSTART:20260310T100000Z\r\n");
    for (const char* file : {"plain-1.ics", "plain-2.ics"})
        test::writeFile(folder / file, test::calendarText(event));
    for (const char* file : {"named-1.ics", "named-2.ics"})
        test::writeFile(folder / file, test::calendarText(event, "Shared"));
    // Plain and named files alternate, so a name carried over from the file before would show:
    // plain-2 would be called "Shared" after named-1.
    auto store = storeOf({folder / "plain-1.ics", folder / "named-1.ics", folder / "plain-2.ics",
                          folder / "named-2.ics"});
    std::vector<std::string> titles;
    for (const StoreCalendar& calendar : store.calendarsForEntityType())
        titles.push_back(calendar.title);
    EXPECT_THAT(titles, ElementsAre("plain-1", "Shared", "plain-2", "Shared"));
}

TEST(IcsSources, IdentifiersAreStableAndDistinct) {
    test::TemporaryFolder folder;
    // A displayname file without any events is enough to make its folder a calendar. Title and
    // folder name are the same in both places, so only the path can tell the two apart.
    test::writeFile(folder / "one/cal/displayname", "Same\n");
    test::writeFile(folder / "two/cal/displayname", "Same\n");
    auto first = storeOf({folder / "one", folder / "two"});
    const auto calendars = first.calendarsForEntityType();
    ASSERT_EQ(calendars.size(), 2u);
    EXPECT_EQ(calendars[0].title, calendars[1].title);
    EXPECT_NE(calendars[0].calendarIdentifier, calendars[1].calendarIdentifier);

    // Another run naming the same folders another way gives the same identifiers.
    auto second = storeOf({folder / "two/../one/", folder / "two"});
    // "two/../one/" leads to the same folder as "one". Whole records are compared, so the
    // identifier has to come from the place a path leads to and not from the way it is spelled.
    EXPECT_EQ(second.calendarsForEntityType(), calendars);
    EXPECT_EQ(second.calendarWithIdentifier(calendars[1].calendarIdentifier), calendars[1]);
}

TEST(IcsSources, FileIsReadAgainOnlyWhenChanged) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "cal.ics";
    // A calendar without events; its title alone shows which writing of the file the store has
    // read.
    auto calendarNamed = [](const std::string& name) { return test::calendarText({}, name); };
    test::writeFile(file, calendarNamed("First"));
    auto store = storeOf({file});
    EXPECT_EQ(store.calendarsForEntityType().at(0).title, "First");

    // Unchanged: the parsed file is kept.
    EXPECT_EQ(store.calendarsForEntityType().at(0).title, "First");

    // Rewritten with its size and modification time put back: its change time tells.
    const auto modified = fs::last_write_time(file);
    // "Other" has as many letters as "First", so the file keeps its size, and the next line puts
    // the modification time back. A check of size and modification time alone would go on giving
    // "First".
    test::writeFile(file, calendarNamed("Other"));
    fs::last_write_time(file, modified);
    EXPECT_EQ(store.calendarsForEntityType().at(0).title, "Other");

    // Only the times change here, not the content, so the title must stay as it was.
    fs::last_write_time(file, modified + std::chrono::seconds(5));
    EXPECT_EQ(store.calendarsForEntityType().at(0).title, "Other");

    test::writeFile(file, calendarNamed("Longer name"));  // size changes
    // Sets the same modification time as in the step before, so that this time cannot be what
    // gives the rewrite away.
    fs::last_write_time(file, modified + std::chrono::seconds(5));
    EXPECT_EQ(store.calendarsForEntityType().at(0).title, "Longer name");
}

}  // namespace
}  // namespace dorvane::ics
