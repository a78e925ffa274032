// Calendars as other programs write them, cut off, wrapped, with stored notes or with names and
// values outside the letter of iCalendar: each read the way its writer meant, by the indexed
// reading and the full one alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using Loading = IcsCalendarFile::Loading;
using test::at;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What a store lists of a file: "Title|start|end|location" per occurrence, and
// "line: message" per problem, each problem naming the file.
struct Reading {
    // An occurrence without a location ends in "(none)" and one with an empty location ends right
    // after the last bar, so the two cases stay apart when the lists are compared.
    std::vector<std::string> events;
    std::vector<std::string> problems;
};

// Gives the result of one query over [start, end) of all the calendars the store lists. The
// predicate is built by the store itself from its own calendars, so each store has to be asked
// separately; two stores cannot share one predicate here.
Reading readStore(IcsCalendarStore& store, const fs::path& file, std::string_view start,
                  std::string_view end) {
    Reading reading;
    for (const StoreEvent& event : store.eventsMatchingPredicate(
             store.predicateForEvents(at(start), at(end), store.calendarsForEntityType()))) {
        // Titles and locations go in unescaped and untrimmed, so a space lost or added in reading
        // shows up as a different line. Both times are formatted in UTC, which keeps the expected
        // lines the same for each pinned zone.
        reading.events.push_back(event.title + "|" + formatIsoDateTime(event.startDate) + "|" +
                                 formatIsoDateTime(event.endDate) + "|" +
                                 event.location.value_or("(none)"));
    }
    // The problems are asked for after the query, so that those met while the events are made are
    // in the list as well as those met while the file is read.
    for (const SourceProblem& problem : store.problems()) {
        // An expectation rather than an assertion: a problem that names another file fails the
        // test, but its message is still collected and can be compared by the caller.
        EXPECT_EQ(fs::path(problem.path), file);
        reading.problems.push_back(std::to_string(problem.line) + ": " + problem.message);
    }
    return reading;
}

// The reading of `text` as a file, the same by both ways of reading (checked).
Reading readText(const std::string& text, std::string_view start, std::string_view end) {
    // Declared before the two stores and so destroyed after them: the folder object outlives every
    // store that may go back to the file.
    test::TemporaryFolder folder;
    const fs::path file = folder / "written.ics";
    test::writeFile(file, text);
    IcsCalendarStore indexed({{file, true, false}}, Loading::Indexed);
    IcsCalendarStore full({{file, true, false}}, Loading::Full);
    const Reading reading = readStore(indexed, file, start, end);
    const Reading reference = readStore(full, file, start, end);
    // The two ways of reading are checked against each other here, and the caller checks the
    // returned one against its own list. Both checks are needed: an error common to the two
    // readings passes here and is caught by the caller's list alone.
    EXPECT_EQ(reading.events, reference.events);
    EXPECT_EQ(reading.problems, reference.problems);
    return reading;
}

// A VEVENT of UID `uid` with the property lines `lines`, titled by its UID unless they hold a
// SUMMARY.
std::string event(const std::string& uid, const std::string& lines) {
    // Any occurrence of the word counts, so "SUMMARY;LANGUAGE=en:..." is recognised too. A
    // property whose value merely contained SUMMARY would also suppress the default title.
    const bool titled = lines.find("SUMMARY") != std::string::npos;
    // `lines` goes in unchanged directly before END:VEVENT, so its last line must end in CR LF.
    // With one DTSTART line the result is five lines long (BEGIN, UID, SUMMARY, DTSTART, END),
    // which is what the line numbers in the cut-off test count on.
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + (titled ? "" : "SUMMARY:" + uid + "\r\n") +
           lines + "END:VEVENT\r\n";
}

// --- Structure ------------------------------------------------------------------------------

TEST(IcsWrittenAsMeant, CutOffFileListsItsWholeEventsAndSaysWhereItEnds) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +        // lines 1-2
                             event("a", "DTSTART:20270105T090000Z\r\n") +  // lines 3-7
                             event("b", "DTSTART:20270106T090000Z\r\n");   // lines 8-12
    struct Case {
        const char* name;
        std::string tail;
        std::string problem;
    };
    const Case cases[] = {
        {"event never closed", "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20270107T090000Z\r\n",
         "13: BEGIN:VEVENT is never closed: the calendar seems cut off there; the VEVENT of line "
         "13 and the rest of the file are left out"},
        {"no END:VCALENDAR", "",
         "12: the file ends without END:VCALENDAR (BEGIN:VCALENDAR of line 1): the calendar seems "
         "cut off there; what it held after this line is missing"},
        {"misspelt END", "END:VCALENDARD\r\n",
         "13: END:VCALENDARD does not close BEGIN:VCALENDAR of line 1: the calendar seems cut off "
         "there; the rest of the file is left out"},
        {"event closed by the calendar's END", "BEGIN:VEVENT\r\nUID:c\r\nEND:VCALENDAR\r\n",
         "15: END:VCALENDAR does not close BEGIN:VEVENT of line 13: the calendar seems cut off "
         "there; the VEVENT of line 13 and the rest of the file are left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range takes in 7 January, the day of the unclosed event "c" in the first case: were
        // that event kept, it would appear as a third line.
        const Reading reading =
            readText(head + c.tail, "2027-01-01T00:00:00Z", "2027-02-01T00:00:00Z");
        // The events have neither DTEND nor DURATION, so each ends at the moment it starts.
        EXPECT_THAT(reading.events,
                    ElementsAre("a|2027-01-05T09:00:00.000Z|2027-01-05T09:00:00.000Z|(none)",
                                "b|2027-01-06T09:00:00.000Z|2027-01-06T09:00:00.000Z|(none)"));
        // Exactly one problem per file: a cut that also set off further messages about the lines
        // after it would fail here.
        EXPECT_THAT(reading.problems, ElementsAre(c.problem));
    }
}

TEST(IcsWrittenAsMeant, CalendarWrappedInAnotherListsItsEvents) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    // One observance with the same offset before and after it, so the zone is three hours ahead of
    // UTC all year.
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:Fixed\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // The zone is defined in the outer calendar and used in the inner one, so the definition has
    // to reach across the nesting. 09:00 at +0300 is 06:00 UTC; taken in the pinned zone of Berlin
    // instead, it would be 08:00 UTC.
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Outer\r\n" +
                             event("outer", "DTSTART:20270105T090000Z\r\n") + zone +
                             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                             event("inner", "DTSTART;TZID=Fixed:20270106T090000\r\n") +
                             "END:VCALENDAR\r\n" + "END:VCALENDAR\r\n";
    const Reading reading = readText(text, "2027-01-01T00:00:00Z", "2027-02-01T00:00:00Z");
    EXPECT_THAT(reading.events,
                ElementsAre("outer|2027-01-05T09:00:00.000Z|2027-01-05T09:00:00.000Z|(none)",
                            "inner|2027-01-06T06:00:00.000Z|2027-01-06T06:00:00.000Z|(none)"));
    EXPECT_THAT(reading.problems, IsEmpty());
}

// --- Names and values -----------------------------------------------------------------------

TEST(IcsWrittenAsMeant, WindowsZoneNamesWithoutADefinitionAreTheZonesTheyName) {
    // Tokyo lies far from the three zones of the test: a name that was not recognised and fell
    // back to the user's zone would turn 14:00 into 05:00 UTC, which none of the expected lines
    // has.
    test::PinnedLocaleAndZone pinned("en_GB", "Asia/Tokyo");
    // The names come bare, quoted and in a repeating event. The second yearly occurrence of
    // "london" falls in July 2028, after the range, so it is listed once.
    const std::string text = test::calendarText(
        event("berlin", "DTSTART;TZID=W. Europe Standard Time:20270115T140000\r\n") +
        event("new-york",
              "DTSTART;TZID=\"Eastern Standard Time\":20270715T140000\r\n"
              "SUMMARY;LANGUAGE=en:new-york\r\n") +
        event("london",
              "DTSTART;TZID=GMT Standard Time:20270715T140000\r\n"
              "RRULE:FREQ=YEARLY;COUNT=2\r\n"));
    const Reading reading = readText(text, "2027-01-01T00:00:00Z", "2028-01-01T00:00:00Z");
    // Winter and summer offsets both count: Berlin in January is at +1 (13:00 UTC), New York in
    // July at -4 (18:00 UTC) and London in July at +1 (13:00 UTC), although its zone name says
    // GMT. The lines are in order of start, not of the file.
    EXPECT_THAT(reading.events,
                ElementsAre("berlin|2027-01-15T13:00:00.000Z|2027-01-15T13:00:00.000Z|(none)",
                            "london|2027-07-15T13:00:00.000Z|2027-07-15T13:00:00.000Z|(none)",
                            "new-york|2027-07-15T18:00:00.000Z|2027-07-15T18:00:00.000Z|(none)"));
    EXPECT_THAT(reading.problems, IsEmpty());
}

TEST(IcsWrittenAsMeant, TextsKeepTheirSpacesWhateverElseTheLineOrEventHolds) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    // The same text is written plain, with parameters, folded and beside an unknown zone.
    // Unfolding drops the line break and the one space after it, so "Rev" and "iew " join to
    // "Review ". The escaped commas become plain ones, and a location of two spaces stays two
    // spaces.
    const std::string text = test::calendarText(
        event("plain", "DTSTART:20270105T090000Z\r\nSUMMARY: Review \r\nLOCATION: Room 1 \r\n") +
        event("parameters",
              "DTSTART:20270106T090000Z\r\nSUMMARY;LANGUAGE=en-us: Review \r\n"
              "LOCATION;LANGUAGE=en-us: Room 1 \r\n") +
        event("folded",
              "DTSTART:20270107T090000Z\r\nSUMMARY;LANGUAGE=en-us: Rev\r\n iew \r\n"
              "LOCATION;ALTREP=\"cid:x\":\\, Room 1\\, \r\n") +
        event("unknown zone",
              "DTSTART;TZID=Nowhere/Atlantis:20270108T100000\r\n"
              "SUMMARY: Review \r\nLOCATION:  \r\n"));
    const Reading reading = readText(text, "2027-01-01T00:00:00Z", "2027-02-01T00:00:00Z");
    // All four titles are alike, so the day tells which event a line belongs to. 10:00 in the
    // unknown zone is read in the pinned zone of Berlin, giving 09:00 UTC, and the unknown name is
    // still reported.
    EXPECT_THAT(reading.events,
                ElementsAre(" Review |2027-01-05T09:00:00.000Z|2027-01-05T09:00:00.000Z| Room 1 ",
                            " Review |2027-01-06T09:00:00.000Z|2027-01-06T09:00:00.000Z| Room 1 ",
                            " Review |2027-01-07T09:00:00.000Z|2027-01-07T09:00:00.000Z|, Room 1, ",
                            " Review |2027-01-08T09:00:00.000Z|2027-01-08T09:00:00.000Z|  "));
    EXPECT_THAT(reading.problems, ElementsAre(HasSubstr("unknown time zone \"Nowhere/Atlantis\"")));
}

// Notes that earlier software stored in the text are not problems of this reading; a note that
// a LOCATION was empty (the form in which a store serves an empty one) is an empty location.
TEST(IcsWrittenAsMeant, StoredErrorNotesAreNoProblemsAndANotedEmptyLocationIsEmpty) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    // The notes are folded in the middle of their sentence, so "No value for LOCATION property"
    // can be found only after unfolding. In "exported" the notes concern other properties and must
    // leave the written "Room 1" as it is.
    const std::string text = test::calendarText(
        event("exported",
              "DTSTART:20270105T090000Z\r\nLOCATION:Room 1\r\n"
              "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:No value for DESCRIPTION \r\n"
              " property. Removing entire property:\r\n"
              "X-LIC-ERROR:Can't parse as DATE-TIME value in DTEND property. Removing\r\n"
              " entire property:\r\n") +
        event("served",
              "DTSTART:20270106T090000Z\r\n"
              "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:No value for LOCATION \r\n"
              " property. Removing entire property:\r\n") +
        event("written empty", "DTSTART:20270107T090000Z\r\nLOCATION:\r\nDESCRIPTION:\r\n") +
        event("none", "DTSTART:20270108T090000Z\r\n"));
    const Reading reading = readText(text, "2027-01-01T00:00:00Z", "2027-02-01T00:00:00Z");
    EXPECT_THAT(reading.events,
                ElementsAre("exported|2027-01-05T09:00:00.000Z|2027-01-05T09:00:00.000Z|Room 1",
                            "served|2027-01-06T09:00:00.000Z|2027-01-06T09:00:00.000Z|",
                            "written empty|2027-01-07T09:00:00.000Z|2027-01-07T09:00:00.000Z|",
                            "none|2027-01-08T09:00:00.000Z|2027-01-08T09:00:00.000Z|(none)"));
    EXPECT_THAT(reading.problems, IsEmpty());
}

// --- Series ---------------------------------------------------------------------------------

// Writers name the days of an all-day series in overrides and EXDATEs as midnight in their own
// zone or in UTC: the day written is the day meant, in any user's zone.
TEST(IcsWrittenAsMeant, AllDaySeriesMatchesOverridesAndExceptionsByTheDayWritten) {
    // The rule gives 4, 11, 18 and 25 January and 1 February. The EXDATEs take away the 11th and
    // the 18th and the overrides replace the last two, which leaves three occurrences. Matching by
    // instant would fail: midnight of the 25th in Tokyo is 15:00 UTC on the 24th.
    const std::string text = test::calendarText(
        event("series",
              "DTSTART;VALUE=DATE:20270104\r\nDTEND;VALUE=DATE:20270105\r\n"
              "SUMMARY:Weekly\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
              "EXDATE:20270111T000000Z\r\n"
              "EXDATE;TZID=W. Europe Standard Time:20270118T000000\r\n") +
        test::eventText("series",
                        "RECURRENCE-ID;TZID=Tokyo Standard Time:20270125T000000\r\n"
                        "DTSTART;VALUE=DATE:20270126\r\nDTEND;VALUE=DATE:20270127\r\n",
                        "Moved") +
        test::eventText("series",
                        "RECURRENCE-ID;VALUE=DATE:20270201\r\n"
                        "DTSTART;VALUE=DATE:20270202\r\nDTEND;VALUE=DATE:20270203\r\n",
                        "Moved by date"));
    // Zones well behind UTC, near it and well ahead of it, so that a day shifted either way by
    // conversion shows: midnight UTC on 11 January is still the 10th in Los Angeles.
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin", "Pacific/Auckland"}) {
        SCOPED_TRACE(zone);
        // Pinned before the text is read, and anew in each round, since both stores are built and
        // queried inside readText.
        test::PinnedLocaleAndZone pinned("en_GB", zone);
        const Reading reading = readText(text, "2026-12-20T00:00:00Z", "2027-02-20T00:00:00Z");
        // Titles alone are compared, because the instant at which an all-day event begins differs
        // with the user's zone. An override or exception that missed its day would leave an extra
        // "Weekly".
        std::vector<std::string> titles;
        for (const std::string& line : reading.events)
            titles.push_back(line.substr(0, line.find('|')));
        EXPECT_THAT(titles, ElementsAre("Weekly", "Moved", "Moved by date"));
        EXPECT_THAT(reading.problems, IsEmpty());
    }
}

// A weekly rule that numbers its weekdays is not iCalendar; its occurrences still must not
// depend on where the range begins.
TEST(IcsWrittenAsMeant, NumberedWeekdaysOfAWeeklyRuleDoNotDependOnTheRangeStart) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    const std::string text = test::calendarText(
        event("fifth", "DTSTART:20200105T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=5SU\r\n"));
    // This range begins before DTSTART, so it gives the full series, against which the later
    // ranges are measured.
    const Reading whole = readText(text, "2020-01-01T00:00:00Z", "2028-01-01T00:00:00Z");
    // Keeps the comparison below from passing on empty or nearly empty lists. Every Sunday of the
    // eight years makes 417 occurrences, whereas fifth Sundays of a month would make fewer than
    // 50.
    ASSERT_THAT(whole.events, ::testing::SizeIs(::testing::Gt(100u)));
    for (const char* start :
         {"2026-03-01T00:00:00Z", "2026-11-13T00:00:00Z", "2027-06-02T00:00:00Z"}) {
        SCOPED_TRACE(start);
        std::vector<std::string> expected;
        for (const std::string& line : whole.events) {
            // Twenty characters reach up to the dot before the milliseconds. Comparing as text
            // orders by time because both sides are UTC in the same fixed-width form. The
            // occurrences are at 09:00 Berlin time and the starts at midnight UTC, so the two do
            // not meet in the same second, where '.' against 'Z' would decide.
            const std::string begins = line.substr(line.find('|') + 1, 20);
            if (begins >= std::string(start)) expected.push_back(line);
        }
        // The events have no length, so none that began before the start can still reach into the
        // range, and filtering by start alone gives the right list.
        EXPECT_EQ(readText(text, start, "2028-01-01T00:00:00Z").events, expected);
    }
}

// --- Zones a file defines for a few years only ----------------------------------------------

std::string zone(const std::string& tzid, const std::string& observances) {
    // `observances` must be whole lines ending in CR LF. It may begin with properties of the zone
    // itself, as the case with X-LIC-LOCATION does.
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + observances + "END:VTIMEZONE\r\n";
}

// The rules of central Europe, from 2018 to 2020 only.
const std::string kRulesOf2018To2020 =
    "BEGIN:DAYLIGHT\r\nDTSTART:20180325T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20200329T010000Z\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:20181028T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20201025T010000Z\r\nEND:STANDARD\r\n";

// A zone that a file defines is read by its definition where the definition dates its changes,
// and by the system's zone of the same name before and after them; a zone the system does not
// know keeps the file's definition everywhere.
TEST(IcsWrittenAsMeant, ZoneDefinitionHoldsOnlyWhereItDatesItsChanges) {
    // The user's zone differs from all the zones tested: 14:00 taken as Tokyo time would be 05:00
    // UTC, which no case expects.
    test::PinnedLocaleAndZone pinned("en_GB", "Asia/Tokyo");
    struct Case {
        const char* name;
        std::string zone;
        const char* start;     // in the zone, as written
        const char* expected;  // in UTC
    };
    const std::string tzid = "Europe/Berlin";
    // The rules end on 25 October 2020 at +0100. Carried on, they would make 14:00 in July 2027
    // 13:00 UTC; the system's Berlin, at +2, makes it 12:00. "Office" has the same rules but no
    // system zone, so 13:00 is right there. In the New York case the RDATE stretches the dated
    // span to the end of 2027, so the file's -0500 holds in July and gives 19:00, not the 18:00 of
    // the system's summer time.
    const Case cases[] = {
        {"summer after the rules end", zone(tzid, kRulesOf2018To2020), "20270715T140000",
         "2027-07-15T12:00:00.000Z"},
        {"winter after the rules end", zone(tzid, kRulesOf2018To2020), "20270115T140000",
         "2027-01-15T13:00:00.000Z"},
        {"summer within the rules", zone(tzid, kRulesOf2018To2020), "20190715T140000",
         "2019-07-15T12:00:00.000Z"},
        {"before a zone described from the year of export",
         zone("W. Europe Standard Time",
              "BEGIN:STANDARD\r\nDTSTART:20251026T030000\r\nTZOFFSETFROM:+0000\r\n"
              "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
              "BEGIN:DAYLIGHT\r\nDTSTART:20260329T020000\r\nTZOFFSETFROM:+0100\r\n"
              "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"),
         "20030715T233000", "2003-07-15T21:30:00.000Z"},
        {"zone without rules, named by its location",
         zone("Paris time",
              "X-LIC-LOCATION:Europe/Paris\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
              "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"),
         "20270715T140000", "2027-07-15T12:00:00.000Z"},
        {"the file's own offsets within its dates",
         zone("America/New_York",
              "BEGIN:STANDARD\r\nDTSTART:20260101T000000\r\nRDATE:20271231T000000\r\n"
              "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"),
         "20270715T140000", "2027-07-15T19:00:00.000Z"},
        {"a zone only the file defines", zone("Office", kRulesOf2018To2020), "20270715T140000",
         "2027-07-15T13:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the name out of the definition so the event cannot name another zone than the case
        // defines. For "Office", "TZID:" is at 17 and the line break at 28: the name starts at 22
        // and is 28 - 17 - 5 = 6 characters long.
        const std::string named =
            c.zone.substr(c.zone.find("TZID:") + 5,
                          c.zone.find("\r\n", c.zone.find("TZID:")) - c.zone.find("TZID:") - 5);
        // The name is quoted, as some hold spaces and dots. COUNT=1 makes the event a series that
        // still has a single occurrence, so the zone is applied through the rule as well.
        const std::string text = test::calendarText(
            c.zone + event("meeting", "DTSTART;TZID=\"" + named + "\":" + c.start + "\r\n" +
                                          "RRULE:FREQ=YEARLY;COUNT=1\r\n"));
        // Wide enough for all the cases, from July 2003 to July 2027.
        const Reading reading = readText(text, "2000-01-01T00:00:00Z", "2030-01-01T00:00:00Z");
        // The bars on both sides tie the match to a whole time field, and ElementsAre with one
        // matcher demands a single occurrence.
        EXPECT_THAT(reading.events, ElementsAre(HasSubstr(std::string("|") + c.expected + "|")));
        EXPECT_THAT(reading.problems, IsEmpty());
    }
}

}  // namespace
}  // namespace dorvane::ics
