// Calendars that once exhausted time or memory in the fuzzer, or that it found read otherwise
// indexed than whole (tests/data/fuzz-regressions/ics/), run through the store, the event
// processor, the formatter and the writers as the list is, and the bounds on the days one all-day
// event lists outside the range and on a list's entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"
#include "platform/IsoDateTime.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;

class IcsRegressionsTest : public ::testing::Test {
protected:
    test::PinnedLocaleAndZone pinned{"en_GB.UTF-8", "Europe/Berlin"};
    test::TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json", SettingsStore::Mode::ReadOnly};

    IcsRegressionsTest() { registerDefaults(settings); }

    // The per-day entries of the calendar in `file` between the two moments.
    DRVFinalEventList entries(const fs::path& file, TimePoint start, TimePoint end,
                              std::size_t mostEntries = DRVEventProcessor::kMaxDayEntries) {
        IcsCalendarStore store({CalendarSource{file, true, false}});
        TextList identifiers;
        for (const auto& calendar : store.calendarsForEntityType()) {
            identifiers.push_back(calendar.calendarIdentifier);
        }
        settings.setObject(identifiers, keys::CurrentCalendars);
        settings.setObject(start, keys::StartDate);
        settings.setObject(end, keys::EndDate);
        DRVCalendarStoreAccess access(store, settings);
        DRVEventProcessor processor(access.fetchNeededEvents(), settings, mostEntries);
        return processor.fetchLocations().finalEventArray;
    }

    fs::path calendarWith(const std::string& event) {
        const fs::path file = folder / "calendar.ics";
        test::writeFile(file, test::calendarText(test::eventText("1", event, "x")));
        return file;
    }
};

TEST_F(IcsRegressionsTest, EachCaseIsListedInEveryForm) {
    std::size_t run = 0;
    for (const auto& entry : fs::directory_iterator(test::fixturePath("fuzz-regressions/ics"))) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto list = entries(entry.path(), test::at("2026-01-01T00:00:00Z"),
                                  test::at("2026-07-01T00:00:00Z"));
        EXPECT_FALSE(list.empty());
        OutputFormatter formatter(settings);
        EXPECT_FALSE(formatter.prepareHTMLOutputWithEvents(list).empty());
        const StyledText& text = formatter.makeTheListWithEvents(list);
        EXPECT_FALSE(StyledHtmlWriter::document(text).empty());
        EXPECT_FALSE(RtfWriter::document(text).empty());
        ++run;
    }
    EXPECT_GT(run, 0u);
}

// The occurrences a store lists in the range the fuzzer uses, one line each, sorted.
std::vector<std::string> occurrences(const fs::path& file, IcsCalendarFile::Loading loading) {
    IcsCalendarStore store({CalendarSource{file, true, false}}, loading);
    std::vector<std::string> lines;
    for (const StoreEvent& event : store.eventsMatchingPredicate(store.predicateForEvents(
             test::at("2026-01-01T00:00:00+01:00"), test::at("2026-03-01T00:00:00+01:00"),
             store.calendarsForEntityType())))
        lines.push_back(event.title + " | " + formatIsoDateTime(event.startDate) + " | " +
                        formatIsoDateTime(event.endDate));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(IcsRegressionsTest, EachCaseListsTheSameIndexedAsReadWhole) {
    for (const auto& entry : fs::directory_iterator(test::fixturePath("fuzz-regressions/ics"))) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(occurrences(entry.path(), IcsCalendarFile::Loading::Indexed),
                  occurrences(entry.path(), IcsCalendarFile::Loading::Full));
    }
}

TEST_F(IcsRegressionsTest, AnEventWithANulByteIsLeftOutAndNamed) {
    // C strings end at a NUL, so readers disagree on what follows one: the event holding it is
    // left out whole, whichever way the file is read, and its line is named.
    const fs::path file = test::fixturePath("fuzz-regressions/ics/nul-inside-a-line.ics");
    for (const auto loading : {IcsCalendarFile::Loading::Indexed, IcsCalendarFile::Loading::Full}) {
        IcsCalendarStore store({CalendarSource{file, true, false}}, loading);
        std::set<std::string> titles;
        for (const StoreEvent& event : store.eventsMatchingPredicate(store.predicateForEvents(
                 test::at("2026-01-01T00:00:00Z"), test::at("2026-02-01T00:00:00Z"),
                 store.calendarsForEntityType())))
            titles.insert(event.title);
        EXPECT_EQ(titles, std::set<std::string>{"Weekly"});
        const auto problems = store.problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 7);
        EXPECT_THAT(problems[0].message, ::testing::HasSubstr("NUL"));
        EXPECT_THAT(problems[0].message, ::testing::HasSubstr("VEVENT of line 4 is left out"));
    }
    // In the calendar's name, the line is left out and the file's name stands in.
    const fs::path named = folder / "team.ics";
    test::writeFile(named, test::calendarText(test::eventText("1", "DTSTART:20260105T080000Z\r\n"),
                                              std::string("Te\0am", 5)));
    IcsCalendarStore store({CalendarSource{named, true, false}});
    ASSERT_EQ(store.calendarsForEntityType().size(), 1u);
    EXPECT_EQ(store.calendarsForEntityType()[0].title, "team");
    ASSERT_EQ(store.problems().size(), 1u);
    EXPECT_THAT(store.problems()[0].message, ::testing::HasSubstr("NUL"));
}

TEST_F(IcsRegressionsTest, ARuleThatNoDayPassesListsOnlyItsStart) {
    // Rules of days, hours, minutes or seconds that no day can pass: libical tried them step by
    // step up to the end of its years (hours for a rule of seconds). Negative and numbered days
    // never pass in such rules, as libical reads them.
    const char* const rules[] = {
        "FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31",
        "FREQ=MINUTELY;INTERVAL=7;BYMONTH=2;BYMONTHDAY=30",
        "FREQ=MINUTELY;BYMONTHDAY=-1",
        "FREQ=HOURLY;BYYEARDAY=60;BYMONTH=4",
        "FREQ=DAILY;BYDAY=2MO,-1FR",
    };
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        const fs::path file =
            calendarWith("DTSTART:20260105T100000Z\r\nRRULE:" + std::string(rule) + "\r\n");
        for (const auto loading :
             {IcsCalendarFile::Loading::Indexed, IcsCalendarFile::Loading::Full}) {
            IcsCalendarStore store({CalendarSource{file, true, false}}, loading);
            const auto listed = store.eventsMatchingPredicate(store.predicateForEvents(
                test::at("2026-01-01T00:00:00Z"), test::at("2026-04-01T00:00:00Z"),
                store.calendarsForEntityType()));
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].startDate, test::at("2026-01-05T10:00:00Z"));
        }
    }
}

TEST_F(IcsRegressionsTest, AnAllDayEventListsAtMostAYearOfDaysOutsideTheRange) {
    const TimePoint start = test::at("2026-01-01T00:00:00+01:00");
    const TimePoint end = test::at("2026-02-01T00:00:00+01:00");
    struct Case {
        const char* name;
        const char* dates;
        std::size_t entries;
        std::size_t inRange;  // of those, the days of the range
    };
    const Case cases[] = {
        // Spans the range's start: its days before the range are listed too.
        {"three days straddling the start",
         "DTSTART;VALUE=DATE:20251230\r\nDTEND;VALUE=DATE:20260102\r\n", 3, 1},
        {"a year and a day before the range, ending in it",
         "DTSTART;VALUE=DATE:20241231\r\nDTEND;VALUE=DATE:20260103\r\n", 366 + 2, 2},
        // A century long: its first 366 days, then only the range's 31.
        {"a century around the range",
         "DTSTART;VALUE=DATE:19500101\r\nDTEND;VALUE=DATE:20500101\r\n", 366 + 31, 31},
        {"starting in the range, lasting a century",
         "DTSTART;VALUE=DATE:20260130\r\nDTEND;VALUE=DATE:21260130\r\n", 2 + 366, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = entries(calendarWith(c.dates), start, end);
        EXPECT_EQ(list.size(), c.entries);
        std::set<std::string> days;
        for (const auto& entry : list) {
            if (entry->evDate() >= start && entry->evDate() < end)
                days.insert(entry->trackingDate());
        }
        EXPECT_EQ(days.size(), c.inRange) << "every day in the range, once";
    }
}

TEST_F(IcsRegressionsTest, AListEndsAtItsMostDayEntries) {
    // Every day a new ten-year event: some 2,250 of them cover each day of the two months, each
    // with a year of days before them: near a million entries, all by the rules above.
    const auto list = entries(calendarWith("DTSTART;VALUE=DATE:20200101\r\n"
                                           "DTEND;VALUE=DATE:20300101\r\nRRULE:FREQ=DAILY\r\n"),
                              test::at("2026-01-01T00:00:00+01:00"),
                              test::at("2026-03-01T00:00:00+01:00"), 500000);
    EXPECT_EQ(list.size(), 500000u);
}

}  // namespace
}  // namespace dorvane::ics
