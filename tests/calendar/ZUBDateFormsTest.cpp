#include <gtest/gtest.h>

#include <optional>

#include "calendar/ZUBDateForms.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::at;
using test::PinnedLocaleAndZone;

// Sunday 21 May 1961 at local noon in the pinned zone.
TimePoint sundayNoon() { return fromLocal({1961, 5, 21, 12, 0, 0, 0}); }

struct LocaleCase {
    const char* locale;
    const char* zone;
    std::int64_t weekday;
    const char* trackingDate;
    const char* outputDate;
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.locale << ' ' << c.zone; }

class ZUBDateFormsLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ZUBDateFormsLocaleTest, WritesTheLocalDayInTheLocalesWeekAndNames) {
    const LocaleCase& c = GetParam();
    PinnedLocaleAndZone pinned(c.locale, c.zone);
    ZUBDateForms forms;
    EXPECT_EQ(forms.fetchWeekdayInteger(sundayNoon()), c.weekday);
    EXPECT_EQ(forms.getTrackingDate(sundayNoon()), c.trackingDate);
    EXPECT_EQ(forms.getOutputDate(sundayNoon()), c.outputDate);
}

INSTANTIATE_TEST_SUITE_P(
    SundayTwentyFirstMay1961, ZUBDateFormsLocaleTest,
    ::testing::Values(
        LocaleCase{"en_US", "America/New_York", 1, "21.May.1961", "Sunday, 21 May 1961"},
        LocaleCase{"en_US", "Europe/Berlin", 1, "21.May.1961", "Sunday, 21 May 1961"},
        LocaleCase{"en_GB", "Europe/Berlin", 7, "21.May.1961", "Sunday, 21 May 1961"},
        LocaleCase{"en_GB", "America/New_York", 7, "21.May.1961", "Sunday, 21 May 1961"},
        LocaleCase{"de_DE", "Europe/Berlin", 7, "21.Mai.1961", "Sonntag, 21 Mai 1961"},
        LocaleCase{"de_DE", "America/New_York", 7, "21.Mai.1961", "Sonntag, 21 Mai 1961"}),
    test::ReadableCaseName());

TEST(ZUBDateForms, WritesTheDayAndTimeOfTheUsersZone) {
    // 02:00 UTC on Monday 22 May 1961 is 03:00 that Monday in Berlin and 22:00 on the Sunday
    // before in New York.
    const TimePoint moment = at("1961-05-22T02:00:00Z");
    {
        PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
        ZUBDateForms forms;
        EXPECT_EQ(forms.getTrackingDate(moment), "22.May.1961");
        EXPECT_EQ(forms.fetchWeekdayInteger(moment), 1);
        EXPECT_EQ(forms.getHours(moment), "3:00");
    }
    {
        PinnedLocaleAndZone pinned("en_GB", "America/New_York");
        ZUBDateForms forms;
        EXPECT_EQ(forms.getTrackingDate(moment), "21.May.1961");
        EXPECT_EQ(forms.fetchWeekdayInteger(moment), 7);
        EXPECT_EQ(forms.getHours(moment), "22:00");
    }
}

TEST(ZUBDateForms, ASetKeepsTheLocaleAndZoneItWasMadeIn) {
    std::optional<PinnedLocaleAndZone> pinned;
    pinned.emplace("en_US", "America/New_York");
    ZUBDateForms american;
    pinned.reset();
    PinnedLocaleAndZone german("de_DE", "Europe/Berlin");
    ZUBDateForms fresh;
    const TimePoint moment = at("1961-05-22T02:00:00Z");
    EXPECT_EQ(american.getTrackingDate(moment), "21.May.1961");
    EXPECT_EQ(american.fetchWeekdayInteger(moment), 1);
    EXPECT_EQ(fresh.getTrackingDate(moment), "22.Mai.1961");
    EXPECT_EQ(fresh.fetchWeekdayInteger(moment), 1);
}

TEST(ZUBDateForms, GetHoursWritesTwentyFourHoursWithoutLeadingZero) {
    PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    ZUBDateForms forms;
    const struct {
        int hour, minute;
        const char* text;
    } cases[] = {{9, 5, "9:05"}, {0, 0, "0:00"}, {19, 0, "19:00"}, {23, 59, "23:59"}};
    for (const auto& c : cases) {
        EXPECT_EQ(forms.getHours(fromLocal({2026, 6, 1, c.hour, c.minute, 0, 0})), c.text);
    }
}

TEST(ZUBDateForms, TrackingDateIsEqualExactlyWithinOneLocalDay) {
    PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    ZUBDateForms forms;
    const struct {
        LocalDateTime day;
        const char* trackingDate;
    } cases[] = {
        {{2026, 3, 29}, "29.Mar.2026"},   // 23 hours long
        {{2026, 10, 25}, "25.Oct.2026"},  // 25 hours long
        {{1961, 5, 21}, "21.May.1961"},   // before 1970
        {{2026, 6, 11}, "11.Jun.2026"},
    };
    for (const auto& c : cases) {
        LocalDateTime first = c.day;
        LocalDateTime last = c.day;
        last.hour = 23, last.minute = 59, last.second = 59, last.millisecond = 999;
        const TimePoint start = fromLocal(first);
        EXPECT_EQ(forms.getTrackingDate(start), c.trackingDate);
        EXPECT_EQ(forms.getTrackingDate(fromLocal(last)), c.trackingDate);
        EXPECT_NE(forms.getTrackingDate(start - std::chrono::milliseconds(1)), c.trackingDate);
        EXPECT_NE(forms.getTrackingDate(fromLocal(last) + std::chrono::milliseconds(1)),
                  c.trackingDate);
        EXPECT_EQ(forms.getHours(start), "0:00");
        EXPECT_EQ(forms.getHours(fromLocal(last)), "23:59");
    }
}

TEST(ZUBDateForms, DateObjectFromUTFReadsTheStartOfTheLocalDay) {
    {
        PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
        EXPECT_EQ(ZUBDateForms().dateObjectFromUTF("1989-05-06"), at("1989-05-05T22:00:00Z"));
    }
    {
        PinnedLocaleAndZone pinned("en_US", "America/New_York");
        EXPECT_EQ(ZUBDateForms().dateObjectFromUTF("1989-05-06"), at("1989-05-06T04:00:00Z"));
    }
}

TEST(ZUBDateForms, DateObjectFromUTFRefusesEveryOtherForm) {
    PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    ZUBDateForms forms;
    for (const char* text : {"", "1989-5-6", "89-05-06", "06.05.1989", "1989-05-06x", " 1989-05-06",
                             "1989-05-06T00:00", "1989/05/06", "1989-13-01", "1989-02-30",
                             "1989-00-10", "abcd-ef-gh"}) {
        EXPECT_EQ(forms.dateObjectFromUTF(text), std::nullopt) << text;
    }
}

TEST(ZUBDateForms, HeadingFollowsTheDateStyleReadAtEveryCall) {
    PinnedLocaleAndZone pinned("en_US", "America/New_York");
    test::TemporaryFolder folder;
    SettingsStore settings(folder / "settings.json", SettingsStore::Mode::ReadOnly);
    registerDefaults(settings);
    ZUBDateForms forms;
    const TimePoint thursday = fromLocal({1961, 12, 21, 12, 0, 0, 0});
    const struct {
        std::int64_t style;
        const char* heading;
    } cases[] = {
        {0, "Thursday, 21 December 1961"},
        {1, "12/21/61"},
        {2, "Dec 21, 1961"},
        {3, "December 21, 1961"},
        {4, "Thursday, December 21, 1961"},
        {5, "Thursday, 21 December 1961"},
        {-1, "Thursday, 21 December 1961"},
        {99, "Thursday, 21 December 1961"},
    };
    for (const auto& c : cases) {
        settings.setInteger(c.style, keys::dateStyle);
        EXPECT_EQ(forms.fetchDorvaneOuputDateString(thursday, settings), c.heading) << c.style;
    }
}

TEST(ZUBDateForms, LocaleDateStylesFollowTheLocale) {
    PinnedLocaleAndZone pinned("de_DE", "Europe/Berlin");
    ZUBDateForms forms;
    const TimePoint sunday = sundayNoon();
    EXPECT_EQ(forms.localizedStringFromDate(sunday, 1), "21.05.61");
    EXPECT_EQ(forms.localizedStringFromDate(sunday, 2), "21.05.1961");
    EXPECT_EQ(forms.localizedStringFromDate(sunday, 3), "21. Mai 1961");
    EXPECT_EQ(forms.localizedStringFromDate(sunday, 4), "Sonntag, 21. Mai 1961");
}

}  // namespace
}  // namespace dorvane
