// The recurrence examples of RFC 5545 (section 3.8.5.3), each rule with the occurrences the RFC
// lists for it, written out by hand from its text: every example starts at 09:00 in New York.
// The indexed reading and the full one must both list exactly those.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "platform/TimeAndLocale.h"
#include "support/TestSupport.h"

namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;
using Loading = IcsCalendarFile::Loading;

// One row is one event and the range it is listed over. The fields are filled by position, so
// their order here must match the rows of both tables.
struct Example {
    const char* name;
    // Needs the exact form YYYYMMDDTHHMMSS: it goes into the calendar unchanged, and listed() cuts
    // the year, month and day out of it by position.
    const char* start;  // DTSTART in New York
    // Goes into the event as it stands. Several lines are joined by CRLF, but the last has no line
    // end because the tests append it. The Friday the 13th row uses this to exclude its own start:
    // 2 September 1997 is a Tuesday that the rule would not give, and its EXDATE names the same
    // zone as DTSTART so that both mean the same moment.
    const char* lines;  // RRULE and any EXDATE
    // Cuts off the rules that run forever, and being UTC it falls on the evening before in New
    // York. For every other day, 1997-09-15T00:00:00Z is 20:00 on 14 September there, so the 14th
    // at 09:00 is still listed and the 16th is not.
    const char* until;  // the end of the range asked, UTC
    // The occurrences in New York: "1997-09-02" for those at 09:00, "1997-09-02T10:15" else.
    const char* expected;
};

// Occurrences listed as "1997-09-02 1997-09-03 ...".
const Example kExamples[] = {
    {"daily for 10 occurrences", "19970902T090000", "RRULE:FREQ=DAILY;COUNT=10",
     "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-03 1997-09-04 1997-09-05 1997-09-06 1997-09-07 1997-09-08 1997-09-09 "
     "1997-09-10 1997-09-11"},
    {"every 10 days, 5 occurrences", "19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=10;COUNT=5",
     "1998-01-01T00:00:00Z", "1997-09-02 1997-09-12 1997-09-22 1997-10-02 1997-10-12"},
    {"every other day, forever", "19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=2",
     "1997-09-15T00:00:00Z",
     "1997-09-02 1997-09-04 1997-09-06 1997-09-08 1997-09-10 1997-09-12 "
     "1997-09-14"},
    {"weekly for 10 occurrences", "19970902T090000", "RRULE:FREQ=WEEKLY;COUNT=10",
     "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-09 1997-09-16 1997-09-23 1997-09-30 1997-10-07 1997-10-14 1997-10-21 "
     "1997-10-28 1997-11-04"},
    {"every other week, forever", "19970902T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU",
     "1998-02-18T00:00:00Z",
     "1997-09-02 1997-09-16 1997-09-30 1997-10-14 1997-10-28 1997-11-11 1997-11-25 1997-12-09 "
     "1997-12-23 1998-01-06 1998-01-20 1998-02-03 1998-02-17"},
    {"weekly on Tuesday and Thursday for five weeks, by UNTIL", "19970902T090000",
     "RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-04 1997-09-09 1997-09-11 1997-09-16 1997-09-18 1997-09-23 1997-09-25 "
     "1997-09-30 1997-10-02"},
    {"weekly on Tuesday and Thursday for five weeks, by COUNT", "19970902T090000",
     "RRULE:FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH", "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-04 1997-09-09 1997-09-11 1997-09-16 1997-09-18 1997-09-23 1997-09-25 "
     "1997-09-30 1997-10-02"},
    {"every other week on Monday, Wednesday and Friday until 24 December", "19970901T090000",
     "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
     "1998-01-01T00:00:00Z",
     "1997-09-01 1997-09-03 1997-09-05 1997-09-15 1997-09-17 1997-09-19 1997-09-29 1997-10-01 "
     "1997-10-03 1997-10-13 1997-10-15 1997-10-17 1997-10-27 1997-10-29 1997-10-31 1997-11-10 "
     "1997-11-12 1997-11-14 1997-11-24 1997-11-26 1997-11-28 1997-12-08 1997-12-10 1997-12-12 "
     "1997-12-22"},
    {"every other week on Tuesday and Thursday, for 8 occurrences", "19970902T090000",
     "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH", "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-04 1997-09-16 1997-09-18 1997-09-30 1997-10-02 1997-10-14 1997-10-16"},
    {"monthly on the first Friday for 10 occurrences", "19970905T090000",
     "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR", "1999-01-01T00:00:00Z",
     "1997-09-05 1997-10-03 1997-11-07 1997-12-05 1998-01-02 1998-02-06 1998-03-06 1998-04-03 "
     "1998-05-01 1998-06-05"},
    {"monthly on the first Friday until 24 December", "19970905T090000",
     "RRULE:FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR", "1999-01-01T00:00:00Z",
     "1997-09-05 1997-10-03 1997-11-07 1997-12-05"},
    {"every other month on the first and last Sunday, for 10 occurrences", "19970907T090000",
     "RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU", "1999-01-01T00:00:00Z",
     "1997-09-07 1997-09-28 1997-11-02 1997-11-30 1998-01-04 1998-01-25 1998-03-01 1998-03-29 "
     "1998-05-03 1998-05-31"},
    {"monthly on the second-to-last Monday for 6 months", "19970922T090000",
     "RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", "1999-01-01T00:00:00Z",
     "1997-09-22 1997-10-20 1997-11-17 1997-12-22 1998-01-19 1998-02-16"},
    {"monthly on the third-to-the-last day, forever", "19970928T090000",
     "RRULE:FREQ=MONTHLY;BYMONTHDAY=-3", "1998-03-01T00:00:00Z",
     "1997-09-28 1997-10-29 1997-11-28 1997-12-29 1998-01-29 1998-02-26"},
    {"monthly on the 2nd and 15th, for 10 occurrences", "19970902T090000",
     "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15", "1999-01-01T00:00:00Z",
     "1997-09-02 1997-09-15 1997-10-02 1997-10-15 1997-11-02 1997-11-15 1997-12-02 1997-12-15 "
     "1998-01-02 1998-01-15"},
    {"monthly on the first and last day, for 10 occurrences", "19970930T090000",
     "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1", "1999-01-01T00:00:00Z",
     "1997-09-30 1997-10-01 1997-10-31 1997-11-01 1997-11-30 1997-12-01 1997-12-31 1998-01-01 "
     "1998-01-31 1998-02-01"},
    {"every 18 months on the 10th to 15th, for 10 occurrences", "19970910T090000",
     "RRULE:FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "2000-01-01T00:00:00Z",
     "1997-09-10 1997-09-11 1997-09-12 1997-09-13 1997-09-14 1997-09-15 1999-03-10 1999-03-11 "
     "1999-03-12 1999-03-13"},
    {"every Tuesday, every other month", "19970902T090000",
     "RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU", "1998-04-01T00:00:00Z",
     "1997-09-02 1997-09-09 1997-09-16 1997-09-23 1997-09-30 1997-11-04 1997-11-11 1997-11-18 "
     "1997-11-25 1998-01-06 1998-01-13 1998-01-20 1998-01-27 1998-03-03 1998-03-10 1998-03-17 "
     "1998-03-24 1998-03-31"},
    {"yearly in June and July for 10 occurrences", "19970610T090000",
     "RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7", "2005-01-01T00:00:00Z",
     "1997-06-10 1997-07-10 1998-06-10 1998-07-10 1999-06-10 1999-07-10 2000-06-10 2000-07-10 "
     "2001-06-10 2001-07-10"},
    {"every other year in January, February and March, for 10 occurrences", "19970310T090000",
     "RRULE:FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3", "2005-01-01T00:00:00Z",
     "1997-03-10 1999-01-10 1999-02-10 1999-03-10 2001-01-10 2001-02-10 2001-03-10 2003-01-10 "
     "2003-02-10 2003-03-10"},
    {"every third year on the 1st, 100th and 200th day, for 10 occurrences", "19970101T090000",
     "RRULE:FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200", "2010-01-01T00:00:00Z",
     "1997-01-01 1997-04-10 1997-07-19 2000-01-01 2000-04-09 2000-07-18 2003-01-01 2003-04-10 "
     "2003-07-19 2006-01-01"},
    {"every 20th Monday of the year, forever", "19970519T090000", "RRULE:FREQ=YEARLY;BYDAY=20MO",
     "2000-01-01T00:00:00Z", "1997-05-19 1998-05-18 1999-05-17"},
    {"Monday of week number 20, forever", "19970512T090000",
     "RRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "2000-01-01T00:00:00Z",
     "1997-05-12 1998-05-11 1999-05-17"},
    {"every Thursday in March, forever", "19970313T090000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
     "2000-01-01T00:00:00Z",
     "1997-03-13 1997-03-20 1997-03-27 1998-03-05 1998-03-12 1998-03-19 1998-03-26 1999-03-04 "
     "1999-03-11 1999-03-18 1999-03-25"},
    {"every Thursday, only in June, July and August, forever", "19970605T090000",
     "RRULE:FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8", "1999-01-01T00:00:00Z",
     "1997-06-05 1997-06-12 1997-06-19 1997-06-26 1997-07-03 1997-07-10 1997-07-17 1997-07-24 "
     "1997-07-31 1997-08-07 1997-08-14 1997-08-21 1997-08-28 1998-06-04 1998-06-11 1998-06-18 "
     "1998-06-25 1998-07-02 1998-07-09 1998-07-16 1998-07-23 1998-07-30 1998-08-06 1998-08-13 "
     "1998-08-20 1998-08-27"},
    {"every Friday the 13th, forever, its start excluded", "19970902T090000",
     "EXDATE;TZID=America/New_York:19970902T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
     "2001-01-01T00:00:00Z", "1998-02-13 1998-03-13 1998-11-13 1999-08-13 2000-10-13"},
    {"the first Saturday after the first Sunday of the month, forever", "19970913T090000",
     "RRULE:FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13", "1998-07-01T00:00:00Z",
     "1997-09-13 1997-10-11 1997-11-08 1997-12-13 1998-01-10 1998-02-07 1998-03-07 1998-04-11 "
     "1998-05-09 1998-06-13"},
    {"election day every 4 years", "19961105T090000",
     "RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
     "2005-01-01T00:00:00Z", "1996-11-05 2000-11-07 2004-11-02"},
    {"the third of Tuesday, Wednesday or Thursday, for the next 3 months", "19970904T090000",
     "RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", "1998-01-01T00:00:00Z",
     "1997-09-04 1997-10-07 1997-11-06"},
    {"the second-to-last weekday of the month", "19970929T090000",
     "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", "1998-04-01T00:00:00Z",
     "1997-09-29 1997-10-30 1997-11-27 1997-12-30 1998-01-29 1998-02-26 1998-03-30"},
    {"every 15 minutes for 6 occurrences", "19970902T090000",
     "RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6", "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-02T09:15 1997-09-02T09:30 1997-09-02T09:45 1997-09-02T10:00 "
     "1997-09-02T10:15"},
    {"every hour and a half for 4 occurrences", "19970902T090000",
     "RRULE:FREQ=MINUTELY;INTERVAL=90;COUNT=4", "1998-01-01T00:00:00Z",
     "1997-09-02 1997-09-02T10:30 1997-09-02T12:00 1997-09-02T13:30"},
    {"every 20 minutes from 9:00 to 16:40, every day", "19970902T090000",
     "RRULE:FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "1997-09-02T22:00:00Z",
     "1997-09-02 1997-09-02T09:20 1997-09-02T09:40 1997-09-02T10:00 1997-09-02T10:20 "
     "1997-09-02T10:40 1997-09-02T11:00 1997-09-02T11:20 1997-09-02T11:40 1997-09-02T12:00 "
     "1997-09-02T12:20 1997-09-02T12:40 1997-09-02T13:00 1997-09-02T13:20 1997-09-02T13:40 "
     "1997-09-02T14:00 1997-09-02T14:20 1997-09-02T14:40 1997-09-02T15:00 1997-09-02T15:20 "
     "1997-09-02T15:40 1997-09-02T16:00 1997-09-02T16:20 1997-09-02T16:40"},
    {"the week starting on Monday", "19970805T090000",
     "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", "1998-01-01T00:00:00Z",
     "1997-08-05 1997-08-10 1997-08-19 1997-08-24"},
    {"the week starting on Sunday", "19970805T090000",
     "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU", "1998-01-01T00:00:00Z",
     "1997-08-05 1997-08-17 1997-08-19 1997-08-31"},
    {"the 30th of a month that has none is skipped", "20070115T090000",
     "RRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5", "2008-01-01T00:00:00Z",
     "2007-01-15 2007-01-30 2007-02-15 2007-03-15 2007-03-30"},
};

// The occurrences of `example` as its expected text writes them.
std::string listed(IcsCalendarStore& store, const Example& example) {
    std::string text;
    const std::string start = example.start;
    // Midnight UTC on the start's date is the evening before in New York: for 2 September 1997 it
    // is 20:00 on the 1st, thirteen hours ahead of the 09:00 start. The range therefore opens
    // before the first occurrence and cuts nothing from the series.
    const TimePoint from = test::at(start.substr(0, 4) + "-" + start.substr(4, 2) + "-" +
                                    start.substr(6, 2) + "T00:00:00Z");
    // The events are written in the order the store returns them, without sorting or removing
    // repeats, so the text comparison also fails on a wrong order or on an occurrence listed
    // twice.
    for (const StoreEvent& event : store.eventsMatchingPredicate(store.predicateForEvents(
             from, test::at(example.until), store.calendarsForEntityType()))) {
        // No zone is passed, so the caller must have pinned New York first. Going through the wall
        // clock also tests the change of offset: 09:00 is 13:00 UTC before 26 October 1997 and
        // 14:00 UTC from that day on, so a series held at a fixed UTC time would show up as 08:00
        // in November.
        const LocalDateTime wall = toLocal(event.startDate);
        char buffer[32];
        // The time is left out only at 09:00 sharp. An occurrence that has slipped to another time
        // gets its time written and no longer matches a plain date in the table.
        if (wall.hour == 9 && wall.minute == 0)
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", wall.year, wall.month, wall.day);
        else
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d", wall.year, wall.month,
                          wall.day, wall.hour, wall.minute);
        // The separator goes before each entry except the first, so there is no trailing space and
        // the result can be compared with the table as a whole. A range without occurrences gives
        // an empty text.
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

// Some rows differ in a single part to show its effect. From Tuesday 5 August 1997, every other
// week on TU,SU, a week starting on Monday holds Sunday the 10th; with WKST=SU that Sunday opens
// the skipped week, so the next one is the 17th. In the row for days 15 and 30, the missing 30
// February uses up none of COUNT=5, which runs on to 30 March.
TEST(IcsRecurrenceExamples, EveryExampleListsTheOccurrencesTheStandardGives) {
    // Must outlive every store and every call to listed() in the test, since the wall clock times
    // are read in this zone.
    test::PinnedLocaleAndZone pinned("en_US", "America/New_York");
    test::TemporaryFolder folder;
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.name);
        const fs::path file = folder / "example.ics";
        // All examples share one file name, so the previous one is removed before the next is
        // written. On the first round there is nothing to remove, and the result is ignored.
        std::remove(file.c_str());
        // The event body is DTSTART with its zone, then the row's own lines, each ended by CRLF as
        // the format asks. The start is kept as New York time and not as UTC, so the rule repeats
        // on the local clock.
        test::writeFile(
            file, test::calendarText(test::eventText(
                      "example", "DTSTART;TZID=America/New_York:" + std::string(example.start) +
                                     "\r\n" + example.lines + "\r\n")));
        // Both readings get the same file but a store of their own, so each has to reach the
        // expected list by itself.
        for (const Loading loading : {Loading::Indexed, Loading::Full}) {
            IcsCalendarStore store({{file, true, false}}, loading);
            // The whole list is compared as one text, so a missing, extra or shifted occurrence
            // fails the row, and the message says which reading went wrong.
            EXPECT_EQ(listed(store, example), example.expected)
                << (loading == Loading::Indexed ? "indexed" : "full");
        }
    }
}

// Two examples whose occurrences are too many to write out: their count, first and last.
TEST(IcsRecurrenceExamples, LongExamplesListTheirCountFirstAndLast) {
    test::PinnedLocaleAndZone pinned("en_US", "America/New_York");
    test::TemporaryFolder folder;
    struct Long {
        // Supplies the event and the range only. Its expected text is left empty and not looked at
        // here; the three fields below take its place.
        Example example;
        // Counted by hand from the calendar: 2 September to 23 December is 29 + 31 + 30 + 23 = 113
        // days, the same span in weeks is 16 steps and so 17 occurrences, and three Januaries are
        // 3 x 31 = 93 days.
        std::size_t count;
        // Written as listed() writes it, so a date alone also states that the occurrence is at
        // 09:00.
        const char* first;
        const char* last;
    };
    // The UNTIL values test both sides of the limit. 19971224T000000Z is 19:00 on 23 December in
    // New York, so the 24th is out. 20000131T140000Z is exactly 09:00 on 31 January, and as UNTIL
    // is inclusive that last day stays in. The two January rules must list the same number of
    // days, one picking every weekday of the month in a yearly rule, the other limiting a daily
    // rule to that month.
    const Long examples[] = {
        {{"daily until 24 December", "19970902T090000", "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z",
          "1998-01-01T00:00:00Z", ""},
         113,
         "1997-09-02",
         "1997-12-23"},
        {{"weekly until 24 December", "19970902T090000", "RRULE:FREQ=WEEKLY;UNTIL=19971224T000000Z",
          "1998-01-01T00:00:00Z", ""},
         17,
         "1997-09-02",
         "1997-12-23"},
        {{"every day in January for 3 years, yearly", "19980101T090000",
          "RRULE:FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA",
          "2001-01-01T00:00:00Z", ""},
         93,
         "1998-01-01",
         "2000-01-31"},
        {{"every day in January for 3 years, daily", "19980101T090000",
          "RRULE:FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1", "2001-01-01T00:00:00Z", ""},
         93,
         "1998-01-01",
         "2000-01-31"},
    };
    for (const Long& l : examples) {
        SCOPED_TRACE(l.example.name);
        const fs::path file = folder / "example.ics";
        std::remove(file.c_str());
        test::writeFile(
            file, test::calendarText(test::eventText(
                      "example", "DTSTART;TZID=America/New_York:" + std::string(l.example.start) +
                                     "\r\n" + l.example.lines + "\r\n")));
        for (const Loading loading : {Loading::Indexed, Loading::Full}) {
            IcsCalendarStore store({{file, true, false}}, loading);
            std::vector<std::string> days;
            // Splitting at spaces gives one word per occurrence, because an entry with a time
            // joins it to the date with a T. The number of words is thus the number of
            // occurrences.
            std::istringstream words(listed(store, l.example));
            for (std::string day; words >> day;) days.push_back(day);
            // Has to stop the test rather than just record a failure: front() and back() below are
            // undefined on an empty vector. A wrong count therefore also ends the run for the
            // examples after it.
            ASSERT_EQ(days.size(), l.count);
            // Together with the count, the two ends pin down the length and the limits of the
            // series; the days between them are not compared one by one.
            EXPECT_EQ(days.front(), l.first);
            EXPECT_EQ(days.back(), l.last);
        }
    }
}

}  // namespace
}  // namespace dorvane::ics
