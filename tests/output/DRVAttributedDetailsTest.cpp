/*
 * Checks the text line and the font and colour that DRVAttributedDetails produces for an event
 * under different settings. The fixture supplies a settings store with defaults, a pinned locale
 * and time zone, and one timed and one all-day record. Display formats are read for each line, so
 * those tests change them under a single details object; font and colour are read at construction,
 * so that test builds a new object for each case. The last test leaves the fixture out to see what
 * happens when no defaults stand behind the store.
 */
#include <gtest/gtest.h>

#include "calendar/DRVFinalEvent.h"
#include "output/DRVAttributedDetails.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::local;
using test::PinnedLocaleAndZone;
using test::TemporaryFolder;

DRVFinalEvent timedRecord(const std::string& title, const std::string& location, TimePoint start,
                          TimePoint end) {
    DRVFinalEvent record(start);
    record.generateFinalEventWithDictionary({false, title, location, start, end});
    return record;
}

// The day goes only to the constructor; both times in the dictionary stay empty, as the leading
// true marks the record as all-day.
DRVFinalEvent allDayRecord(const std::string& title, const std::string& location, TimePoint day) {
    DRVFinalEvent record(day);
    record.generateFinalEventWithDictionary({true, title, location, {}, {}});
    return record;
}

class DRVAttributedDetailsTest : public ::testing::Test, protected test::ScratchSettings {
protected:
    // Declared ahead of the records because members are initialised in order: the zone has to be
    // pinned before local() computes their times.
    PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};

    DRVFinalEvent gastroscopy = timedRecord("Gastroscopy", "No Location", local(2026, 6, 11, 10),
                                            local(2026, 6, 11, 11, 30));
    DRVFinalEvent pellow = allDayRecord("Dr. Pellow working", "Cathouse", local(2026, 6, 11));

    // The time format is stored under the all-day key but governs timed events too: 2 hides only
    // "[All Day]", while 3 hides the time range as well.
    void setFormats(std::int64_t timeFormat, std::int64_t locationFormat) {
        settings.setInteger(timeFormat, keys::allDayOutputFormat);
        settings.setInteger(locationFormat, keys::locationOutputFormat);
    }
};

TEST_F(DRVAttributedDetailsTest, LinesOfEveryCombinationOfTheDisplaySettings) {
    // Location format 1 shows every location, 2 hides the "No Location" placeholder and 3 hides
    // them all. The separating spaces stay when a part is hidden, so 3/3 gives the title with two
    // trailing spaces; trimming the expected texts would break the comparison. In the -4/2 row
    // only the time format falls back to 1, and the valid location format still applies.
    const struct {
        std::int64_t timeFormat, locationFormat;
        const char* timedLine;
        const char* allDayLine;
    } cases[] = {
        {1, 1, "Gastroscopy [10:00 - 11:30] (No Location)",
         "Dr. Pellow working [All Day] (Cathouse)"},
        {1, 2, "Gastroscopy [10:00 - 11:30] ", "Dr. Pellow working [All Day] (Cathouse)"},
        {1, 3, "Gastroscopy [10:00 - 11:30] ", "Dr. Pellow working [All Day] "},
        {2, 1, "Gastroscopy [10:00 - 11:30] (No Location)", "Dr. Pellow working  (Cathouse)"},
        {2, 2, "Gastroscopy [10:00 - 11:30] ", "Dr. Pellow working  (Cathouse)"},
        {2, 3, "Gastroscopy [10:00 - 11:30] ", "Dr. Pellow working  "},
        {3, 1, "Gastroscopy  (No Location)", "Dr. Pellow working  (Cathouse)"},
        {3, 2, "Gastroscopy  ", "Dr. Pellow working  (Cathouse)"},
        {3, 3, "Gastroscopy  ", "Dr. Pellow working  "},
        // Values the window does not offer are ignored: the default, 1, stands in (as in the
        // examples of the preferences).
        {0, 0, "Gastroscopy [10:00 - 11:30] (No Location)",
         "Dr. Pellow working [All Day] (Cathouse)"},
        {-4, 2, "Gastroscopy [10:00 - 11:30] ", "Dr. Pellow working [All Day] (Cathouse)"},
        {7, 7, "Gastroscopy [10:00 - 11:30] (No Location)",
         "Dr. Pellow working [All Day] (Cathouse)"},
    };
    DRVAttributedDetails details(settings);
    for (const auto& c : cases) {
        setFormats(c.timeFormat, c.locationFormat);
        EXPECT_EQ(details.attributedObjectFrom(gastroscopy).string(), c.timedLine)
            << c.timeFormat << "/" << c.locationFormat;
        EXPECT_EQ(details.attributedObjectFrom(pellow).string(), c.allDayLine)
            << c.timeFormat << "/" << c.locationFormat;
    }
}

TEST_F(DRVAttributedDetailsTest, OnlyTheExactPlaceholderIsHidden) {
    // The placeholder is matched by case and to the last space, so near misses are shown. An empty
    // location is not the placeholder either: format 2 still prints "()", and only 3 removes it.
    // The time format is left at its default, which shows the range.
    const struct {
        std::int64_t locationFormat;
        const char* location;
        const char* line;
    } cases[] = {
        {2, "no location", "Walk [9:05 - 10:00] (no location)"},
        {2, "No Location ", "Walk [9:05 - 10:00] (No Location )"},
        {1, "", "Walk [9:05 - 10:00] ()"},
        {2, "", "Walk [9:05 - 10:00] ()"},
        {3, "", "Walk [9:05 - 10:00] "},
    };
    DRVAttributedDetails details(settings);
    for (const auto& c : cases) {
        settings.setInteger(c.locationFormat, keys::locationOutputFormat);
        const auto record =
            timedRecord("Walk", c.location, local(2026, 6, 11, 9, 5), local(2026, 6, 11, 10));
        EXPECT_EQ(details.attributedObjectFrom(record).string(), c.line) << c.location;
    }
}

TEST_F(DRVAttributedDetailsTest, TimeRangeUsesTheLocalClock) {
    DRVAttributedDetails details(settings);
    // The range holds clock times without dates, so an event running past midnight ends at a
    // smaller hour than it began. Hours have no leading zero, minutes do.
    EXPECT_EQ(details.buildEventTimeRangeFromDates(local(2026, 6, 11, 22), local(2026, 6, 12, 1)),
              "[22:00 - 1:00]");
    EXPECT_EQ(details.buildEventTimeRangeFromDates(local(2026, 6, 11, 0), local(2026, 6, 11, 9, 5)),
              "[0:00 - 9:05]");
    // Across the spring change: 01:30 to 03:30 wall clock is one hour.
    EXPECT_EQ(
        details.buildEventTimeRangeFromDates(local(2026, 3, 29, 1, 30), local(2026, 3, 29, 3, 30)),
        "[1:30 - 3:30]");
}

TEST_F(DRVAttributedDetailsTest, LinesCarryTheDetailFontAndColourPresentAtCreation) {
    const Font garamond{"Garamond", 11};
    const Color blue{0x1f, 0x6f, 0xeb, 255};
    // Font and colour fail independently: a colour that cannot be parsed leaves the font in place,
    // and an unknown family gives no font at all instead of falling back to Garamond.
    const struct {
        const char* name;
        std::optional<std::string> font;
        std::optional<std::string> color;
        TextAttributes attributes;
    } cases[] = {
        {"defaults, no colour stored", std::nullopt, std::nullopt, {garamond, std::nullopt}},
        {"colour stored", std::nullopt, "#1f6feb", {garamond, blue}},
        {"unreadable colour", std::nullopt, "blue-ish", {garamond, std::nullopt}},
        {"unknown font", "No Such Family Qwxz", "#1f6feb", {std::nullopt, blue}},
        {"neither", "No Such Family Qwxz", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // A fresh store for each case keeps a font or colour from an earlier row out of the next
        // one.
        test::ScratchSettings scratch;
        SettingsStore& store = scratch.settings;
        if (c.font) store.setObject(*c.font, keys::detailsFont);
        if (c.color) store.setObject(*c.color, keys::eventColor);
        // Has to follow the setObject calls, because later changes to font and colour would not be
        // seen.
        DRVAttributedDetails details(store);
        EXPECT_EQ(details.evAttributesDictionary(), c.attributes) << c.name;
        const StyledText line = details.attributedObjectFrom(pellow);
        // A single run means title, time and location share the same attributes. The assertion
        // also guards the runs()[0] access below and ends the whole test on failure.
        ASSERT_EQ(line.runs().size(), 1u) << c.name;
        EXPECT_EQ(line.runs()[0].attributes, c.attributes) << c.name;
    }
}

TEST_F(DRVAttributedDetailsTest, DisplaySettingsAreReadPerLineFontAndColourOnlyAtCreation) {
    DRVAttributedDetails details(settings);
    EXPECT_EQ(details.displayTextFrom(pellow), "Dr. Pellow working [All Day] (Cathouse)");
    // All three settings change after construction, but only the format may show in the next line.
    // Had the font been read again, the unknown family would have left the line without one.
    settings.setObject(std::string("No Such Family Qwxz"), keys::detailsFont);
    settings.setObject(std::string("#ff0000"), keys::eventColor);
    settings.setInteger(2, keys::allDayOutputFormat);
    const StyledText line = details.attributedObjectFrom(pellow);
    EXPECT_EQ(line.string(), "Dr. Pellow working  (Cathouse)");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(line.runs()[0].attributes, (TextAttributes{Font{"Garamond", 11}, std::nullopt}));
}

TEST(DRVAttributedDetailsWithoutSettings, AbsentSettingsReadAsZeroAndGiveNoAttributes) {
    PinnedLocaleAndZone pinned("en_GB", "Europe/Berlin");
    TemporaryFolder folder;
    // Nothing has written this file and no defaults are registered, so lookups find no value at
    // all.
    SettingsStore empty(folder / "settings.json", SettingsStore::Mode::ReadOnly);
    DRVAttributedDetails details(empty);
    const auto record = timedRecord("Gastroscopy", "No Location", local(2026, 6, 11, 10),
                                    local(2026, 6, 11, 11, 30));
    const StyledText line = details.attributedObjectFrom(record);
    // With no default to stand in, a format of zero shows the time range but hides "No Location".
    // That differs from the 0/0 row above, where the registered default 1 takes over and the
    // placeholder is shown.
    EXPECT_EQ(line.string(), "Gastroscopy [10:00 - 11:30] ");
    EXPECT_EQ(line.runs()[0].attributes, TextAttributes{});
}

}  // namespace
}  // namespace dorvane
