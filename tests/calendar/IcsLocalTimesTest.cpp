// Wall-clock times in named zones across changes of clocks: a repeating event keeps its own wall
// time on every day that has it, a time skipped in spring is read with the offset before the gap,
// and a time that happens twice in autumn means the first of the two. Also the ways an override
// names the occurrences it replaces. Each case is read both ways: indexed and in full.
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
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// "Title 2026-03-02T08:00:00Z/2026-03-02T09:00:00Z".
std::string describe(const StoreEvent& event) {
    auto shortIso = [](TimePoint moment) {
        std::string text = formatIsoDateTime(moment);
        if (const auto millis = text.find(".000"); millis != std::string::npos)
            text.erase(millis, 4);
        return text;
    };
    return event.title + " " + shortIso(event.startDate) + "/" + shortIso(event.endDate);
}

class IcsLocalTimes : public ::testing::TestWithParam<Loading> {
protected:
    test::PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};
    test::TemporaryFolder folder;

    // The occurrences in [start, end) of a calendar holding `events`, with the file's problems.
    std::vector<std::string> listed(const std::string& events, std::string_view start,
                                    std::string_view end) {
        const fs::path file = folder / "calendar.ics";
        test::writeFile(file, test::calendarText(events));
        IcsCalendarStore store({{file, true, false}}, GetParam());
        std::vector<std::string> lines;
        for (const StoreEvent& event : store.eventsMatchingPredicate(store.predicateForEvents(
                 test::at(start), test::at(end), store.calendarsForEntityType())))
            lines.push_back(describe(event));
        EXPECT_THAT(store.problems(), IsEmpty());
        return lines;
    }
};

std::string event(const std::string& uid, const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

struct SeriesCase {
    const char* name;
    const char* lines;  // of the event
    const char* start;  // of the range
    const char* end;
    std::vector<std::string> expected;
};

TEST_P(IcsLocalTimes, SeriesKeepsItsWallTimeOnEveryDayAfterAChangeOfClocks) {
    const SeriesCase cases[] = {
        // 28 March 2027 has no 02:30 in Berlin: 03:30 summer time, then 02:30 again.
        {"daily, Berlin",
         "DTSTART;TZID=Europe/Berlin:20270301T023000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n",
         "2027-03-27T00:00:00Z",
         "2027-03-30T00:00:00Z",
         {"s 2027-03-27T01:30:00Z/2027-03-27T02:30:00Z",
          "s 2027-03-28T01:30:00Z/2027-03-28T02:30:00Z",
          "s 2027-03-29T00:30:00Z/2027-03-29T01:30:00Z"}},
        {"weekly, Berlin",
         "DTSTART;TZID=Europe/Berlin:20270307T023000\r\nDTEND;TZID=Europe/Berlin:20270307T033000"
         "\r\nRRULE:FREQ=WEEKLY\r\n",
         "2027-03-21T00:00:00Z",
         "2027-04-05T00:00:00Z",
         {"s 2027-03-21T01:30:00Z/2027-03-21T02:30:00Z",
          "s 2027-03-28T01:30:00Z/2027-03-28T02:30:00Z",
          "s 2027-04-04T00:30:00Z/2027-04-04T01:30:00Z"}},
        {"monthly on the last Sunday, Berlin",
         "DTSTART;TZID=Europe/Berlin:20270131T023000\r\nRRULE:FREQ=MONTHLY;BYDAY=-1SU\r\n",
         "2027-03-01T00:00:00Z",
         "2027-05-01T00:00:00Z",
         {"s 2027-03-28T01:30:00Z/2027-03-28T01:30:00Z",
          "s 2027-04-25T00:30:00Z/2027-04-25T00:30:00Z"}},
        {"daily, New York",
         "DTSTART;TZID=America/New_York:20270301T023000\r\nRRULE:FREQ=DAILY;COUNT=40\r\n",
         "2027-03-13T00:00:00Z",
         "2027-03-16T00:00:00Z",
         {"s 2027-03-13T07:30:00Z/2027-03-13T07:30:00Z",
          "s 2027-03-14T07:30:00Z/2027-03-14T07:30:00Z",
          "s 2027-03-15T06:30:00Z/2027-03-15T06:30:00Z"}},
        // The UNTIL in UTC ends the series between two of its wall times.
        {"daily until a moment in UTC, New York",
         "DTSTART;TZID=America/New_York:20270301T184500\r\n"
         "RRULE:FREQ=DAILY;UNTIL=20270303T233000Z\r\n",
         "2027-03-01T00:00:00Z",
         "2027-03-06T00:00:00Z",
         {"s 2027-03-01T23:45:00Z/2027-03-01T23:45:00Z",
          "s 2027-03-02T23:45:00Z/2027-03-02T23:45:00Z"}},
        // Lord Howe Island moves its clocks by half an hour: 02:00 to 02:30 on 3 October.
        {"daily, Lord Howe",
         "DTSTART;TZID=Australia/Lord_Howe:20270920T021500\r\nRRULE:FREQ=DAILY\r\n",
         "2027-10-01T12:00:00Z",
         "2027-10-04T12:00:00Z",
         {"s 2027-10-01T15:45:00Z/2027-10-01T15:45:00Z",
          "s 2027-10-02T15:45:00Z/2027-10-02T15:45:00Z",
          "s 2027-10-03T15:15:00Z/2027-10-03T15:15:00Z"}},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(listed(event("s", c.lines), c.start, c.end), ElementsAreArray(c.expected));
    }
}

TEST_P(IcsLocalTimes, TimeThatHappensTwiceMeansTheFirst) {
    // 01:30 on 7 November 2027 in New York is 05:30 UTC (summer time) and, an hour later, 06:30.
    const std::string zone = ";TZID=America/New_York:";
    const std::string events =
        event("single",
              "DTSTART" + zone + "20271107T013000\r\nDTEND" + zone + "20271107T015000\r\n") +
        event("daily", "DTSTART" + zone + "20271105T013000\r\nRRULE:FREQ=DAILY;COUNT=4\r\n") +
        event("excluded", "DTSTART" + zone + "20271105T013000\r\nRRULE:FREQ=DAILY;COUNT=4\r\n" +
                              "EXDATE" + zone + "20271107T013000\r\n") +
        event("moved", "DTSTART" + zone + "20271105T013000\r\nRRULE:FREQ=DAILY;COUNT=4\r\n") +
        "BEGIN:VEVENT\r\nUID:moved\r\nSUMMARY:moved later\r\nRECURRENCE-ID" + zone +
        "20271107T013000\r\nDTSTART" + zone + "20271107T120000\r\nEND:VEVENT\r\n";
    EXPECT_THAT(listed(events, "2027-11-07T00:00:00Z", "2027-11-08T00:00:00Z"),
                ElementsAreArray({"daily 2027-11-07T05:30:00Z/2027-11-07T05:30:00Z",
                                  "single 2027-11-07T05:30:00Z/2027-11-07T05:50:00Z",
                                  "moved later 2027-11-07T17:00:00Z/2027-11-07T17:00:00Z"}));
}

TEST_P(IcsLocalTimes, OverridesReplaceTheOccurrencesTheyName) {
    // A weekly series at 09:00 Berlin: 08:00 UTC in winter, 07:00 in summer.
    const std::string series =
        "DTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
        "DTEND;TZID=Europe/Berlin:20260302T100000\r\n"
        "RRULE:FREQ=WEEKLY;COUNT=6\r\n";
    const std::string events =
        event("weekly", series) +
        // Written in UTC, it still names the 9 March occurrence.
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:weekly named in UTC\r\n"
        "RECURRENCE-ID:20260309T080000Z\r\nDTSTART:20260310T080000Z\r\n"
        "DTEND:20260310T083000Z\r\nEND:VEVENT\r\n" +
        // From 23 March on, every occurrence moves to 14:00 and lasts two hours.
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:weekly from the 23rd\r\n"
        "RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20260323T090000\r\n"
        "DTSTART;TZID=Europe/Berlin:20260323T140000\r\n"
        "DTEND;TZID=Europe/Berlin:20260323T160000\r\nEND:VEVENT\r\n" +
        // An extra date given as a period keeps its own end.
        event("periods",
              "DTSTART:20260302T100000Z\r\nDTEND:20260302T110000Z\r\n"
              "RDATE;VALUE=PERIOD:20260304T120000Z/PT3H,"
              "20260305T120000Z/20260305T123000Z\r\n");
    EXPECT_THAT(
        listed(events, "2026-03-01T00:00:00Z", "2026-05-01T00:00:00Z"),
        ElementsAreArray({"weekly 2026-03-02T08:00:00Z/2026-03-02T09:00:00Z",
                          "periods 2026-03-02T10:00:00Z/2026-03-02T11:00:00Z",
                          "periods 2026-03-04T12:00:00Z/2026-03-04T15:00:00Z",
                          "periods 2026-03-05T12:00:00Z/2026-03-05T12:30:00Z",
                          "weekly named in UTC 2026-03-10T08:00:00Z/2026-03-10T08:30:00Z",
                          "weekly 2026-03-16T08:00:00Z/2026-03-16T09:00:00Z",
                          "weekly from the 23rd 2026-03-23T13:00:00Z/2026-03-23T15:00:00Z",
                          "weekly from the 23rd 2026-03-30T12:00:00Z/2026-03-30T14:00:00Z",
                          "weekly from the 23rd 2026-04-06T12:00:00Z/2026-04-06T14:00:00Z"}));
}

INSTANTIATE_TEST_SUITE_P(BothLoadings, IcsLocalTimes,
                         ::testing::Values(Loading::Indexed, Loading::Full),
                         [](const auto& loading) {
                             return loading.param == Loading::Indexed ? std::string("Indexed")
                                                                      : std::string("Full");
                         });

}  // namespace
}  // namespace dorvane::ics
