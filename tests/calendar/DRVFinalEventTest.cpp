#include <gtest/gtest.h>

#include "calendar/DRVFinalEvent.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::at;
using test::PinnedLocaleAndZone;

class DRVFinalEventTest : public ::testing::Test {
protected:
    PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};
};

TEST_F(DRVFinalEventTest, WeekdayIsKnownBeforeTheRecordIsFilled) {
    DRVFinalEvent record(at("1961-05-21T10:00:00Z"));  // a Sunday
    EXPECT_EQ(record.weekday(), 7);
    EXPECT_EQ(record.evDate(), at("1961-05-21T10:00:00Z"));
    EXPECT_EQ(record.trackingDate(), "");
    EXPECT_EQ(record.evTitle(), "");
    EXPECT_EQ(record.allDay(), 0);
    EXPECT_TRUE(record.evDisplayString().empty());
}

TEST_F(DRVFinalEventTest, AllDayRecordStartsAndEndsAtItsOccurrenceDate) {
    const TimePoint day = at("2026-06-11T22:00:00Z");  // local midnight of 12 June
    DRVFinalEvent record(day);
    DRVFinalEventFields fields{true, "Dr. Pellow working", "Cathouse", at("2026-06-01T08:00:00Z"),
                               at("2026-06-20T08:00:00Z")};
    DRVFinalEvent& filled = record.generateFinalEventWithDictionary(fields);
    EXPECT_EQ(&filled, &record);
    EXPECT_EQ(record.allDay(), 1);
    EXPECT_EQ(record.evStart(), day);
    EXPECT_EQ(record.evEnd(), day);
    EXPECT_EQ(record.evTitle(), "Dr. Pellow working");
    EXPECT_EQ(record.evLocation(), "Cathouse");
    EXPECT_EQ(record.trackingDate(), "12.Jun.2026");
}

TEST_F(DRVFinalEventTest, TimedRecordKeepsItsOwnTimesAcrossMidnight) {
    const TimePoint start = at("2026-06-12T20:00:00Z");  // Friday 22:00 local
    const TimePoint end = at("2026-06-14T08:00:00Z");    // Sunday 10:00 local
    DRVFinalEvent record(start);
    record.generateFinalEventWithDictionary({false, "Party", "No Location", start, end});
    EXPECT_EQ(record.allDay(), 0);
    EXPECT_EQ(record.evStart(), start);
    EXPECT_EQ(record.evEnd(), end);
    EXPECT_EQ(record.trackingDate(), "12.Jun.2026");
    EXPECT_EQ(record.weekday(), 5);
}

TEST_F(DRVFinalEventTest, ASecondDisplayLineReplacesTheFirst) {
    DRVFinalEvent record(at("2026-06-12T20:00:00Z"));
    record.assignEventDisplayString(StyledText("first"));
    record.assignEventDisplayString(StyledText("second", {Font{"Garamond", 11}, std::nullopt}));
    EXPECT_EQ(record.evDisplayString().string(), "second");
    ASSERT_EQ(record.evDisplayString().runs().size(), 1u);
    EXPECT_EQ(record.evDisplayString().runs()[0].attributes.font, (Font{"Garamond", 11}));
}

}  // namespace
}  // namespace dorvane
