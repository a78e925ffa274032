#include <gtest/gtest.h>

#include "platform/IsoDateTime.h"
#include "platform/TimeAndLocale.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::at;

TEST(TimeAndLocaleTest, ReadsTheLocaleFromTheEnvironmentInOrder) {
    test::PinnedLocaleAndZone pinned("de_DE", "Europe/Berlin");
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_TIME", "fr_FR.UTF-8@euro", 1);
    ::setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(userLocaleId(), "fr_FR");
    ::unsetenv("LC_TIME");
    EXPECT_EQ(userLocaleId(), "en_US");
    ::setenv("LANG", "C", 1);
    EXPECT_EQ(userLocaleId(), "en_US_POSIX");
    ::setenv("TZ", ":America/New_York", 1);
    EXPECT_EQ(userTimeZoneId(), "America/New_York");
}

struct MonthCase {
    const char* name;
    const char* zone;
    const char* start;
    int months;
    const char* expected;
};

void PrintTo(const MonthCase& c, std::ostream* out) { *out << c.name; }

class AddCalendarMonths : public ::testing::TestWithParam<MonthCase> {};

TEST_P(AddCalendarMonths, KeepsTheTimeOfDayAndClampsTheDay) {
    const MonthCase& c = GetParam();
    test::PinnedLocaleAndZone pinned("en_GB", c.zone);
    EXPECT_EQ(formatIsoDateTime(addCalendarMonths(at(c.start), c.months)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddCalendarMonths,
    ::testing::Values(
        // 31 January 10:15 in Berlin (09:15Z) + 3 months: 30 April 10:15 in summer time.
        MonthCase{"EndOfJanuaryPlusThree", "Europe/Berlin", "2027-01-31T09:15:00Z", 3,
                  "2027-04-30T08:15:00.000Z"},
        MonthCase{"LeapFebruary", "Europe/Berlin", "2028-01-31T09:15:00Z", 1,
                  "2028-02-29T09:15:00.000Z"},
        MonthCase{"PlainFebruary", "America/New_York", "2027-01-31T15:00:00Z", 1,
                  "2027-02-28T15:00:00.000Z"},
        MonthCase{"Zero", "Europe/Berlin", "2027-05-05T05:05:05Z", 0, "2027-05-05T05:05:05.000Z"},
        MonthCase{"Negative", "Europe/Berlin", "2027-03-31T10:00:00Z", -1,
                  "2027-02-28T11:00:00.000Z"},
        // 1 December 00:30 in Berlin + 3 months: 1 March 00:30.
        MonthCase{"AcrossYears", "Europe/Berlin", "2026-11-30T23:30:00Z", 3,
                  "2027-02-28T23:30:00.000Z"}),
    test::ReadableCaseName());

TEST(TimeAndLocaleTest, WallClockAcrossDaylightSavingChanges) {
    test::PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    // Local midnight before and after the spring change.
    EXPECT_EQ(fromLocal({2027, 3, 28}), at("2027-03-27T23:00:00Z"));
    EXPECT_EQ(fromLocal({2027, 3, 29}), at("2027-03-28T22:00:00Z"));
    // 02:30 does not exist on 28 March 2027; it is read with the offset before the change.
    EXPECT_EQ(fromLocal({2027, 3, 28, 2, 30}), at("2027-03-28T01:30:00Z"));
    // Another zone by name, regardless of the user's.
    EXPECT_EQ(fromLocal({2027, 7, 4, 9, 0}, "America/New_York"), at("2027-07-04T13:00:00Z"));
    // One calendar day later is 23 or 25 hours later across the changes.
    EXPECT_EQ(addCalendarDays(at("2027-03-27T23:00:00Z"), 1), at("2027-03-28T22:00:00Z"));
    EXPECT_EQ(addCalendarDays(at("2027-10-30T22:00:00Z"), 1), at("2027-10-31T23:00:00Z"));
    EXPECT_EQ(startOfLocalDay(at("2027-10-31T22:59:00Z")), at("2027-10-30T22:00:00Z"));
    const LocalDateTime wall = toLocal(at("2027-10-31T01:30:00Z"));
    EXPECT_EQ(wall, (LocalDateTime{2027, 10, 31, 2, 30, 0, 0}));
}

TEST(IsoDateTimeTest, RoundTripsAndRejectsOtherForms) {
    EXPECT_EQ(formatIsoDateTime(at("2026-12-17T09:30:00Z")), "2026-12-17T09:30:00.000Z");
    EXPECT_EQ(parseIsoDateTime("2026-12-17T09:30:00.5Z"),
              at("2026-12-17T09:30:00Z") + std::chrono::milliseconds(500));
    EXPECT_EQ(parseIsoDateTime("2026-12-17T10:30:00+01:00"), at("2026-12-17T09:30:00Z"));
    for (const char* bad : {"", "2026-12-17", "2026-12-17T09:30:00", "2026-02-30T00:00:00Z",
                            "2026-12-17T09:30:00Zjunk", "2026-12-17 09:30:00Z", "yesterday"}) {
        EXPECT_EQ(parseIsoDateTime(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace dorvane
