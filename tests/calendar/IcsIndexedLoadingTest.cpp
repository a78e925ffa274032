// The indexed way of reading calendar files (quick scan, index by time, events parsed when a
// range first needs them, rules started close before the range) against the plain way (every
// event parsed and every series expanded from its start), and the loader's limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "calendar/ics/IcsScanner.h"
#include "platform/IsoDateTime.h"
#include "support/CalendarGenerator.h"
#include "support/TestSupport.h"

namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;
using Loading = IcsCalendarFile::Loading;
using test::at;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Builds the text the tests compare events by. Two events count as equal when title, start, end,
// location and the all-day mark agree; a difference elsewhere in a StoreEvent goes unnoticed. The
// title comes first, which the counting by line prefix further down relies on.
std::string describe(const StoreEvent& event) {
    return event.title + " | " + formatIsoDateTime(event.startDate) + " | " +
           formatIsoDateTime(event.endDate) + " | " + event.location.value_or("(none)") +
           (event.isAllDay ? " | all day" : "");
}

// Asks the store for one range and describes the events in the order the store gives them, so
// comparing two results compares their order too. The bounds are ISO texts parsed by at(). The
// store is not const, and what its problems() gives afterwards depends on the range asked here.
std::vector<std::string> listed(IcsCalendarStore& store, std::string_view start,
                                std::string_view end) {
    std::vector<std::string> lines;
    for (const StoreEvent& event : store.eventsMatchingPredicate(
             store.predicateForEvents(at(start), at(end), store.calendarsForEntityType())))
        lines.push_back(describe(event));
    return lines;
}

IcsCalendarStore storeOf(const fs::path& file, Loading loading = Loading::Indexed) {
    return IcsCalendarStore({{file, true, false}}, loading);
}

// An event summarised by its UID, starting at `start`, with the property lines `more`.
std::string event(const std::string& uid, const std::string& start, const std::string& more = "") {
    // `more` must end its own lines with CRLF. The text after DTSTART is fixed to a colon, so a
    // start with a parameter such as TZID or VALUE=DATE has to go through test::eventText instead.
    return test::eventText(uid, "DTSTART:" + start + "\r\n" + more);
}

// --- Indexed reading lists exactly what the plain reading lists ------------------------------

struct Range {
    // Shown in the trace of a failing check and not used otherwise.
    const char* name;
    const char* start;
    const char* end;
};

// The names are labels, not promises about each calendar: the endless yearly rules of a later test
// still have occurrences in January 2031. The check below therefore compares lists and expects no
// particular range to be empty.
const Range kRanges[] = {
    {"before every event", "1990-01-01T00:00:00Z", "1991-01-01T00:00:00Z"},
    {"one day", "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"},
    {"one month", "2016-03-01T00:00:00Z", "2016-04-01T00:00:00Z"},
    {"three months", "2026-01-01T00:00:00Z", "2026-04-01T00:00:00Z"},
    {"one year across a change of clocks", "2020-06-15T00:00:00Z", "2021-06-15T00:00:00Z"},
    {"ten years", "2010-01-01T00:00:00Z", "2020-01-01T00:00:00Z"},
    {"after every event", "2031-01-01T00:00:00Z", "2031-02-01T00:00:00Z"},
};

// Every range on one store of each kind, in this order, so that later ranges meet events the
// earlier ones have already read, and the same range asked twice.
void expectSameLists(const fs::path& file, const char* userZone) {
    // Pinned before either store exists and kept to the end of the function, because floating and
    // all-day times depend on the user's zone and both stores must read them alike.
    test::PinnedLocaleAndZone pinned("en_GB", userZone);
    auto indexed = storeOf(file, Loading::Indexed);
    // The plain store supplies the expected lists, so the calendars need no hand-written results.
    auto plain = storeOf(file, Loading::Full);
    std::size_t total = 0;
    for (const Range& range : kRanges) {
        SCOPED_TRACE(std::string(range.name) + " in " + userZone);
        const auto expected = listed(plain, range.start, range.end);
        EXPECT_EQ(listed(indexed, range.start, range.end), expected);
        EXPECT_EQ(listed(indexed, range.start, range.end), expected);  // answered again
        total += expected.size();
    }
    // Two readers that both listed nothing would agree on every range, so at least one range has
    // to contain events.
    EXPECT_GT(total, 0u);
    // Days that start at each hour of the UTC day, so that zones carry events across them.
    for (int hour = 0; hour < 24; ++hour) {
        // The start moves by 25 hours a step: February 1 at 00:00, February 2 at 01:00, and so on
        // to February 24 at 23:00. The indexed store has by now read the events of the ranges
        // above, so these days also test what it kept.
        const TimePoint start = at("2026-02-01T00:00:00Z") + std::chrono::hours(24 * hour + hour);
        const std::string from = formatIsoDateTime(start);
        const std::string to = formatIsoDateTime(start + std::chrono::hours(24));
        SCOPED_TRACE("the day from " + from + " in " + userZone);
        EXPECT_EQ(listed(indexed, from, to), listed(plain, from, to));
    }
}

TEST(IcsIndexedLoading, GeneratedCalendarListsAsWhenEveryEventIsParsed) {
    test::TemporaryFolder folder;
    bench::CalendarShape shape;
    shape.events = 2000;
    shape.seed = 7;
    const fs::path file = folder / "generated.ics";
    test::writeFile(file, bench::generateCalendar(shape));
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) expectSameLists(file, zone);
}

TEST(IcsIndexedLoading, AwkwardRulesAndWritingListAsWhenEveryEventIsParsed) {
    const fs::path file = test::fixturePath("calendars/awkward-rules.ics");
    for (const char* zone : {"Europe/Berlin", "Pacific/Auckland"}) expectSameLists(file, zone);
}

// The expected dates come from the plain reading. "late utc" shows why the edges matter: it runs
// from 23:30 UTC on February 14 to 01:30 on the 15th, which in Berlin is 00:30 to 02:30, wholly on
// the 15th, while in Honolulu it begins at 13:30 on the 14th.
TEST(IcsIndexedLoading, YearlyEventsListAsWhenEveryEventIsParsed) {
    // Events repeated on their day every year, which the index looks for only near that day:
    // near a day's edges in several zones, across the new year, lasting days, every other
    // year, and on February 29.
    const char* kEvents[][2] = {
        {"zoned",
         "DTSTART;TZID=Europe/Berlin:20150203T080000\r\nDURATION:PT1H\r\n"
         "RRULE:FREQ=YEARLY\r\n"},
        {"day", "DTSTART;VALUE=DATE:20150210\r\nRRULE:FREQ=YEARLY;COUNT=20\r\n"},
        {"late utc", "DTSTART:20150214T233000Z\r\nDURATION:PT2H\r\nRRULE:FREQ=YEARLY\r\n"},
        {"floating",
         "DTSTART:20150220T000000\r\nDTEND:20150220T003000\r\n"
         "RRULE:FREQ=YEARLY;UNTIL=20300101T000000\r\n"},
        {"new year",
         "DTSTART;VALUE=DATE:20141230\r\nDTEND;VALUE=DATE:20150103\r\n"
         "RRULE:FREQ=YEARLY;WKST=MO\r\n"},
        {"long",
         "DTSTART;VALUE=DATE:20150125\r\nDTEND;VALUE=DATE:20150205\r\n"
         "RRULE:FREQ=YEARLY\r\n"},
        {"other years",
         "DTSTART:20160310T120000Z\r\nDURATION:PT1H\r\n"
         "RRULE:FREQ=YEARLY;INTERVAL=2\r\n"},
        {"leap day", "DTSTART;VALUE=DATE:20160229\r\nRRULE:FREQ=YEARLY\r\n"},
    };
    std::string body;
    for (const auto& [uid, lines] : kEvents) body += test::eventText(uid, lines);
    test::TemporaryFolder folder;
    const fs::path file = folder / "yearly.ics";
    test::writeFile(file, test::calendarText(body));
    // In February Auckland is 13 hours ahead of UTC and Honolulu 10 behind, so the same all-day
    // event starts 23 hours apart: February 10 begins at 11:00 UTC on the 9th in one and at 10:00
    // UTC on the 10th in the other.
    for (const char* zone : {"Europe/Berlin", "Pacific/Auckland", "Pacific/Honolulu"})
        expectSameLists(file, zone);
}

// --- A store asked range after range lists what a fresh store lists ---------------------------

// One store asked ranges moved in and out by hours, days and weeks (narrower, wider, shifted,
// across the changes of clocks, far away and back), each list against that of a store that
// reads the range for the first time.
void expectMovedRangesListAsFreshReads(const fs::path& file, const char* userZone) {
    test::PinnedLocaleAndZone pinned("en_GB", userZone);
    // This one store lives through the whole walk, so whatever it keeps from one range is there
    // when the next is asked.
    auto moved = storeOf(file);
    // Seeded anew with the same number on each call, so a failing step can be reached again and
    // the zones go through the same moves.
    std::mt19937_64 random(3);
    // Gives 0 to bound - 1. The bound must be above zero, as it is the divisor.
    const auto below = [&random](int bound) {
        return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
    };
    // Midnight of February 21 in Berlin. Together with the end in April the first range spans the
    // spring clock changes of 2026 in both zones used: March 8 in New York and March 29 in Berlin.
    const TimePoint first = at("2026-02-20T23:00:00Z");
    TimePoint start = first;
    TimePoint end = at("2026-04-05T00:00:00Z");
    const std::chrono::hours steps[] = {std::chrono::hours(1), std::chrono::hours(24),
                                        std::chrono::hours(24 * 7)};
    for (int step = 0; step < 120; ++step) {
        // An hour, a day or a week, forwards or backwards. It is drawn on each step, including
        // those whose case below makes no use of it.
        const auto by = steps[below(3)] * (below(2) == 0 ? -1 : 1);
        // Of the six values, 4 and 5 both fall to the default, so about a third of the steps
        // lengthen the range by a day at its end.
        switch (below(6)) {
            case 0:
                end += by;
                break;
            case 1:
                start += by;
                break;
            case 2:  // the range shifts, as when the start date takes the end along
                start += by;
                end += by;
                break;
            case 3:  // another year, then back near the first range
                // The parity of the step decides: odd steps jump to 400 days after `first`, which
                // is 23:00 UTC on March 27, 2027, two hours before Berlin's clocks change; even
                // steps return to `first`.
                start = step % 2 ? first + std::chrono::hours(24 * 400) : first;
                // A length of 1 to 90 days.
                end = start + std::chrono::hours(24 * (1 + below(90)));
                break;
            default:
                end += std::chrono::hours(24);
                break;
        }
        // A move can bring the end to or before the start, for instance when the start goes a week
        // forward in a range of three days. The range then becomes one hour long.
        if (end <= start) end = start + std::chrono::hours(1);
        const std::string from = formatIsoDateTime(start);
        const std::string to = formatIsoDateTime(end);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + from + " to " + to + " in " +
                     userZone);
        // Opened anew for each step, so it carries nothing over. Both stores use indexed loading:
        // this compares reuse with a first read, while expectSameLists compares indexed with plain
        // reading.
        auto fresh = storeOf(file);
        // The first difference ends the walk for this file and zone, but the caller still goes on
        // to its next call.
        ASSERT_EQ(listed(moved, from, to), listed(fresh, from, to));
    }
}

TEST(IcsIndexedLoading, RangesMovedInAndOutListAsAFreshRead) {
    test::TemporaryFolder folder;
    bench::CalendarShape shape;
    shape.events = 3000;
    shape.firstYear = 2024;
    shape.years = 4;
    shape.seed = 11;
    const fs::path file = folder / "generated.ics";
    test::writeFile(file, bench::generateCalendar(shape));
    for (const char* zone : {"Europe/Berlin", "America/New_York"})
        expectMovedRangesListAsFreshReads(file, zone);
    expectMovedRangesListAsFreshReads(test::fixturePath("calendars/awkward-rules.ics"),
                                      "Europe/Berlin");
    // Occurrences on the ranges' edges: without length and ending there, on every hour; in the
    // hour the clocks skip; all-day and lasting days.
    const fs::path edges = folder / "edges.ics";
    // The bounds asked are whole hours, because the first range and the moves are, so the hourly
    // and three-hourly events start or end exactly on them. On March 29, 2026 Berlin's clocks go
    // from 02:00 to 03:00, so the daily 02:30 does not exist that day. "days" runs from Monday
    // through Thursday, its DTEND on Friday being exclusive.
    test::writeFile(
        edges,
        test::calendarText(
            event("instant", "20260101T000000Z",
                  "DTEND:20260101T000000Z\r\nRRULE:FREQ=HOURLY\r\n") +
            event("hour", "20260101T000000Z", "DURATION:PT1H\r\nRRULE:FREQ=HOURLY;INTERVAL=3\r\n") +
            test::eventText("skipped",
                            "DTSTART;TZID=Europe/Berlin:20260101T023000\r\nDURATION:PT1H\r\n"
                            "RRULE:FREQ=DAILY\r\n") +
            test::eventText("days",
                            "DTSTART;VALUE=DATE:20260105\r\nDTEND;VALUE=DATE:20260109\r\n"
                            "RRULE:FREQ=WEEKLY\r\n")));
    expectMovedRangesListAsFreshReads(edges, "Europe/Berlin");
}

TEST(IcsIndexedLoading, OverrideWrittenBeforeItsEventStillReplacesIt) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    auto store = storeOf(test::fixturePath("calendars/awkward-rules.ics"));
    const auto lines = listed(store, "2026-01-20T00:00:00Z", "2026-01-22T00:00:00Z");
    EXPECT_THAT(lines, Contains(HasSubstr("Single moved a day, written first")));
    // An override listed without replacing its event would pass the check above, so the original
    // must also be absent.
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Single that was moved"))));
}

TEST(IcsIndexedLoading, ChangedUserZoneMovesFloatingTimesOfAnOpenFile) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "floating.ics";
    test::writeFile(
        file, test::calendarText(event("floating", "20260310T120000", "RRULE:FREQ=DAILY\r\n")));
    // One store serves both zones and is asked the same range twice, so a list kept from Berlin
    // must not be given out again for Tokyo.
    auto store = storeOf(file);
    std::vector<std::string> berlin, tokyo;
    {
        test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
        berlin = listed(store, "2026-03-12T00:00:00Z", "2026-03-13T00:00:00Z");
    }
    {
        test::PinnedLocaleAndZone pinned("en_GB", "Asia/Tokyo");
        tokyo = listed(store, "2026-03-12T00:00:00Z", "2026-03-13T00:00:00Z");
    }
    // Noon in Berlin is 11:00 UTC in March, and noon in Tokyo is 03:00 UTC. ElementsAre also
    // requires that the day holds just this one occurrence.
    EXPECT_THAT(berlin, ElementsAre(HasSubstr("2026-03-12T11:00:00")));
    EXPECT_THAT(tokyo, ElementsAre(HasSubstr("2026-03-12T03:00:00")));
}

// --- Limits ----------------------------------------------------------------------------------

TEST(IcsLimits, FileLargerThanTheLimitIsLeftOutAndTheOthersStillWork) {
    test::TemporaryFolder folder;
    const fs::path huge = folder / "huge.ics";
    // The file starts as a proper calendar, so that its size is the reason for refusing it and not
    // its first bytes.
    test::writeFile(huge, test::calendarText(""));
    // One byte over is the smallest size that must be refused.
    fs::resize_file(huge, IcsCalendarFile::kMaxFileSize + 1);  // sparse: takes no disk space
    const fs::path small = folder / "small.ics";
    test::writeFile(small, test::calendarText(event("small", "20260310T100000Z")));

    IcsCalendarStore store({{huge, true, false}, {small, true, false}});
    // The refused file gives no calendar of its own, not even an empty one.
    EXPECT_THAT(store.calendarsForEntityType(), SizeIs(1));
    EXPECT_THAT(listed(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"),
                ElementsAre(HasSubstr("small")));
    const auto problems = store.problems();
    ASSERT_THAT(problems, SizeIs(1));
    EXPECT_EQ(fs::path(problems[0].path), huge);
    EXPECT_THAT(problems[0].message, HasSubstr("larger than the 512 MB"));
}

TEST(IcsLimits, OverlongLineLeavesOutItsEventOrCalendarLineOnly) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "long.ics";
    // The property name written in front makes the whole line longer still, so it is past the
    // limit however the name is counted.
    const std::string overlong(IcsScanner::kMaxLineLength + 1, 'x');
    std::string body = "X-LONG:" + overlong + "\r\nX-WR-CALNAME:Still named\r\n";
    body += event("long", "20260310T090000Z", "DESCRIPTION:" + overlong + "\r\n");
    body += event("fine", "20260310T100000Z");
    test::writeFile(file, test::calendarText(body));

    auto store = storeOf(file);
    EXPECT_EQ(store.calendarsForEntityType().at(0).title, "Still named");
    EXPECT_THAT(listed(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"),
                ElementsAre(HasSubstr("fine")));
    const auto problems = store.problems();
    ASSERT_THAT(problems, SizeIs(2));
    EXPECT_EQ(problems[0].line, 4);
    EXPECT_THAT(problems[0].message, HasSubstr("longer than the 1 MB"));
    EXPECT_EQ(problems[1].line, 11);
    EXPECT_THAT(problems[1].message, HasSubstr("VEVENT of line 6 is left out"));
}

// 2026 has 525,600 minutes, well over the limit of 100,000 for a series. The rule starts in 2000,
// and counted from there the limit would be used up by March of that year, leaving nothing to list
// in 2026.
TEST(IcsLimits, EndlessRuleIsCutShortInALongRangeAndSaysSo) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    test::TemporaryFolder folder;
    const fs::path file = folder / "endless.ics";
    test::writeFile(
        file, test::calendarText(event("minutely", "20000101T000000Z", "RRULE:FREQ=MINUTELY\r\n") +
                                 event("other", "20260310T100000Z")));
    auto store = storeOf(file);

    const auto year = listed(store, "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z");
    // The one more is "other", which has to be listed although the series beside it was cut short.
    EXPECT_LE(year.size(), static_cast<std::size_t>(IcsCalendarFile::kMaxOccurrencesPerSeries) + 1);
    // A loose lower bound: it shows that the limit was mostly spent inside the range, without
    // fixing how far before the range the rule is started.
    EXPECT_GT(year.size(), static_cast<std::size_t>(IcsCalendarFile::kMaxOccurrencesPerSeries) / 2);
    EXPECT_THAT(year, Contains(HasSubstr("other")));
    EXPECT_THAT(store.problems(),
                ElementsAre(AllOf(Field(&SourceProblem::line, 4),
                                  Field(&SourceProblem::message, HasSubstr("more than 100000")))));

    // A short range of the same rule is whole, and the problem belonged to the long one.
    EXPECT_THAT(listed(store, "2026-03-10T10:00:00Z", "2026-03-10T10:03:00Z"), SizeIs(4));
    // The four lines were the minutes 10:00, 10:01 and 10:02 and "other" at 10:00; an occurrence
    // at the range's end, 10:03, does not belong to it. Problems that come from a range must go
    // when another range is asked.
    EXPECT_THAT(store.problems(), IsEmpty());
}

TEST(IcsLimits, RuleOfSecondsStartedLongBeforeTheRangeListsTheRangeFirst) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    test::TemporaryFolder folder;
    const fs::path file = folder / "seconds.ics";
    test::writeFile(
        file, test::calendarText(
                  event("every-two", "20260201T000000Z", "RRULE:FREQ=SECONDLY;INTERVAL=2\r\n") +
                  // Counted: followed from its start, so the range is cut short.
                  event("counted", "20260309T120000Z", "RRULE:FREQ=SECONDLY;COUNT=300000\r\n")));
    auto store = storeOf(file);
    const auto day = listed(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z");
    // A day has 86,400 seconds, so every second one makes 43,200. The 37 days before the range
    // hold about 1.6 million occurrences, so the full count shows that the rule was not followed
    // from its start.
    EXPECT_EQ(
        std::count_if(day.begin(), day.end(),
                      [](const std::string& line) { return line.rfind("every-two", 0) == 0; }),
        43200);
    // 100,000 seconds from noon on the 9th reach 15:46:40 on the 10th.
    EXPECT_EQ(std::count_if(day.begin(), day.end(),
                            [](const std::string& line) { return line.rfind("counted", 0) == 0; }),
              56800);
    // Of the 100,000 occurrences followed, 43,200 fall before midnight and 56,800 in the range.
    // The last is 99,999 seconds after noon, at 15:46:39. The limit holds for each series
    // separately, so "every-two" raises no problem.
    EXPECT_THAT(store.problems(),
                ElementsAre(AllOf(Field(&SourceProblem::line, 11),
                                  Field(&SourceProblem::message,
                                        AllOf(HasSubstr("\"counted\" has more than 100000"),
                                              HasSubstr("after 2026-03-10 15:46:39"))))));
}

// The file has the same size as the one refused for its size above, yet the message must be the
// one about its content. That fixes the order of the two checks.
TEST(IcsLimits, ZeroesAreRefusedFromTheirFirstBytesBeforeTheirSize) {
    test::TemporaryFolder folder;
    const fs::path zeroes = folder / "zeroes.ics";
    test::writeFile(zeroes, "");
    fs::resize_file(zeroes, IcsCalendarFile::kMaxFileSize + 1);  // sparse: takes no disk space
    auto store = storeOf(zeroes);
    EXPECT_THAT(store.calendarsForEntityType(), IsEmpty());
    EXPECT_THAT(store.problems(),
                ElementsAre(AllOf(Field(&SourceProblem::line, 1),
                                  Field(&SourceProblem::message, "not an iCalendar file"))));
}

TEST(IcsLimits, ZoneWithThousandsOfRepeatingObservancesIsNotUsed) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    test::TemporaryFolder folder;
    std::string zone = "BEGIN:VTIMEZONE\r\nTZID:Many/Rules\r\n";
    // The years 1900 to 3899 give 2,000 observances, and with four digits each they keep DTSTART
    // in its usual form.
    for (int year = 1900; year < 3900; ++year) {
        zone += "BEGIN:STANDARD\r\nDTSTART:" + std::to_string(year) +
                "0101T000000\r\nRRULE:FREQ=YEARLY\r\nTZOFFSETFROM:+0100\r\n"
                "TZOFFSETTO:+0100\r\nEND:STANDARD\r\n";
    }
    zone += "END:VTIMEZONE\r\n";
    const fs::path file = folder / "many-rules.ics";
    test::writeFile(file, test::calendarText(zone + "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:zoned\r\n"
                                                    "DTSTART;TZID=Many/Rules:20260310T100000\r\n"
                                                    "END:VEVENT\r\n"));
    auto store = storeOf(file);
    // Read in the local zone instead, and said so.
    EXPECT_THAT(listed(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"),
                ElementsAre(HasSubstr("zoned | 2026-03-10T09:00:00")));
    // Berlin and the file's own zone are both an hour ahead of UTC on this date, so 09:00 would
    // come out either way. It is these problems that show the zone was refused: one at its BEGIN
    // line, one for the event that asked for it.
    EXPECT_THAT(store.problems(),
                ElementsAre(AllOf(Field(&SourceProblem::line, 4),
                                  Field(&SourceProblem::message,
                                        HasSubstr("has 2000 observances with a rule"))),
                            Field(&SourceProblem::message, HasSubstr("unknown time zone"))));
}

TEST(IcsLimits, DeepNestingLeavesOutItsEventOnly) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "deep.ics";
    std::string nested;
    for (int i = 0; i < 5000; ++i) nested += "BEGIN:X-DEEP\r\n";
    // As many ends as beginnings, so the event that follows is back at its proper depth.
    for (int i = 0; i < 5000; ++i) nested += "END:X-DEEP\r\n";
    test::writeFile(file, test::calendarText(event("deep", "20260310T090000Z", nested) +
                                             event("fine", "20260310T100000Z")));
    auto store = storeOf(file);
    EXPECT_THAT(listed(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"),
                ElementsAre(HasSubstr("fine")));
    const auto problems = store.problems();
    // One problem for the whole event, not one for each of the thousands of levels past the limit.
    ASSERT_THAT(problems, SizeIs(1));
    // VCALENDAR, VEVENT and 30 more reach the limit; the 31st X-DEEP, on line 39, passes it.
    EXPECT_EQ(problems[0].line, 39);
    EXPECT_THAT(problems[0].message, HasSubstr("nested more than 32 deep"));
}

TEST(IcsLimits, ThousandsOfBrokenEventsGiveAHundredProblemsAndACount) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "broken-events.ics";
    std::string body;
    // "soon" cannot be read as a date, so these 3,000 events each have a problem of their own.
    for (int i = 0; i < 3000; ++i) body += event("bad-" + std::to_string(i), "soon");
    body += event("fine", "20260310T100000Z");
    test::writeFile(file, test::calendarText(body));
    auto store = storeOf(file);
    EXPECT_THAT(listed(store, "2026-03-10T00:00:00Z", "2026-03-11T00:00:00Z"),
                ElementsAre(HasSubstr("fine")));
    const auto problems = store.problems();
    // The first 100 problems are kept and one entry more counts the rest: 3,000 - 100 = 2,900.
    ASSERT_THAT(problems, SizeIs(IcsCalendarFile::kMaxProblems + 1));
    EXPECT_EQ(problems[0].line, 8);  // the DTSTART of the first event, found at once
    EXPECT_THAT(problems.back().message, HasSubstr("2900 more problems are not shown"));
}

}  // namespace
}  // namespace dorvane::ics
