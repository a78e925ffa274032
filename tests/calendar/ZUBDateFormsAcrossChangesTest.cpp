// Times of day and local days of a run of moments that crosses changes of clocks: the date forms
// remember the zone's offset between two changes, and must notice each change, forwards and
// backwards, in zones that move by an hour and by half an hour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/ZUBDateForms.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::at;

struct Reading {
    const char* moment;
    const char* hours;
    const char* trackingDate;
};

struct ZoneCase {
    const char* zone;
    std::vector<Reading> readings;  // asked in this order, on one set of date forms
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.zone; }

class ZUBDateFormsAcrossChangesTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZUBDateFormsAcrossChangesTest, EachMomentReadsWithTheOffsetOfItsOwnSideOfAChange) {
    const ZoneCase& c = GetParam();
    test::PinnedLocaleAndZone pinned("en_GB", c.zone);
    ZUBDateForms forms;
    for (const Reading& r : c.readings) {
        SCOPED_TRACE(r.moment);
        EXPECT_EQ(forms.getHours(at(r.moment)), r.hours);
        EXPECT_EQ(forms.getTrackingDate(at(r.moment)), r.trackingDate);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZUBDateFormsAcrossChangesTest,
    ::testing::Values(
        ZoneCase{"Europe/Berlin",
                 {{"2026-03-28T23:30:00Z", "0:30", "29.Mar.2026"},
                  {"2026-03-29T00:59:59Z", "1:59", "29.Mar.2026"},  // just before spring
                  {"2026-03-29T01:00:00Z", "3:00", "29.Mar.2026"},  // on it
                  {"2026-03-29T00:30:00Z", "1:30", "29.Mar.2026"},  // back before it
                  {"2026-10-24T22:30:00Z", "0:30", "25.Oct.2026"},  // the autumn change ahead
                  {"2026-10-25T00:59:00Z", "2:59", "25.Oct.2026"},
                  {"2026-10-25T01:00:00Z", "2:00", "25.Oct.2026"},  // the hour again
                  {"2026-10-25T22:59:00Z", "23:59", "25.Oct.2026"},
                  {"2026-10-25T23:00:00Z", "0:00", "26.Oct.2026"}}},
        ZoneCase{"Australia/Lord_Howe",  // half an hour of daylight saving
                 {{"2026-04-04T14:59:00Z", "1:59", "5.Apr.2026"},
                  {"2026-04-04T15:00:00Z", "1:30", "5.Apr.2026"},
                  {"2026-04-04T13:29:00Z", "0:29", "5.Apr.2026"},
                  {"2026-04-04T12:59:00Z", "23:59", "4.Apr.2026"}}},
        ZoneCase{"Asia/Kathmandu",  // no change since 1986, offset of 5:45
                 {{"1985-12-31T18:29:00Z", "23:59", "31.Dec.1985"},
                  {"1985-12-31T18:30:00Z", "0:15", "1.Jan.1986"},
                  {"2026-01-01T18:14:00Z", "23:59", "1.Jan.2026"},
                  {"2026-01-01T18:15:00Z", "0:00", "2.Jan.2026"}}}),
    test::ReadableCaseName());

}  // namespace
}  // namespace dorvane
