#include <gtest/gtest.h>

#include "calendar/DRVEventProcessor.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/TimeAndLocale.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::local;
using test::PinnedLocaleAndZone;
using test::TemporaryFolder;

StoreEvent allDay(std::string title, TimePoint start, TimePoint end,
                  std::optional<std::string> location = std::nullopt) {
    return StoreEvent{std::move(title), std::move(location), start, end, true};
}

StoreEvent timed(std::string title, TimePoint start, TimePoint end,
                 std::optional<std::string> location = std::nullopt) {
    return StoreEvent{std::move(title), std::move(location), start, end, false};
}

std::vector<std::string> trackingDates(const DRVFinalEventList& events) {
    std::vector<std::string> dates;
    for (const auto& e : events) dates.push_back(e->trackingDate());
    return dates;
}

class DRVEventProcessorTest : public ::testing::Test, protected test::ScratchSettings {
protected:
    PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};

    DRVProcessedEvents process(std::vector<StoreEvent> events) {
        return DRVEventProcessor(std::move(events), settings).fetchLocations();
    }
};

TEST_F(DRVEventProcessorTest, AllDayEventGivesOneEntryPerWholeDayOfItsLength) {
    const TimePoint start = local(2026, 6, 1);  // Monday, no daylight-saving change near
    const struct {
        double days;
        std::vector<std::string> dates;
    } cases[] = {
        {0.5, {"1.Jun.2026"}},
        {1.0, {"1.Jun.2026"}},
        {1.99, {"1.Jun.2026"}},
        {2.0, {"1.Jun.2026", "2.Jun.2026"}},
        {2.5, {"1.Jun.2026", "2.Jun.2026"}},
        {7.0,
         {"1.Jun.2026", "2.Jun.2026", "3.Jun.2026", "4.Jun.2026", "5.Jun.2026", "6.Jun.2026",
          "7.Jun.2026"}},
    };
    for (const auto& c : cases) {
        const TimePoint end =
            start + std::chrono::milliseconds(static_cast<long long>(c.days * 86400.0 * 1000.0));
        const auto result = process({allDay("Away", start, end)});
        EXPECT_EQ(trackingDates(result.finalEventArray), c.dates) << c.days;
        for (std::size_t k = 0; k < result.finalEventArray.size(); ++k) {
            const auto& entry = *result.finalEventArray[k];
            EXPECT_EQ(entry.evDate(), start + std::chrono::hours(24 * k)) << c.days;
            EXPECT_EQ(entry.evStart(), entry.evDate());
            EXPECT_EQ(entry.evEnd(), entry.evDate());
        }
    }
}

// An all-day event lists each local day once, also when a daylight-saving change makes one of
// its days 23 or 25 hours long.
TEST_F(DRVEventProcessorTest, AllDayEventListsEachLocalDayOnceAcrossDaylightSavingChanges) {
    const struct {
        const char* name;
        TimePoint start, end;
        std::vector<std::string> dates;
    } cases[] = {
        {"spring change inside",
         local(2026, 3, 28),
         local(2026, 3, 31),
         {"28.Mar.2026", "29.Mar.2026", "30.Mar.2026"}},
        {"spring change on first day",
         local(2026, 3, 29),
         local(2026, 3, 31),
         {"29.Mar.2026", "30.Mar.2026"}},
        {"spring change day alone", local(2026, 3, 29), local(2026, 3, 30), {"29.Mar.2026"}},
        {"autumn change inside",
         local(2026, 10, 24),
         local(2026, 10, 27),
         {"24.Oct.2026", "25.Oct.2026", "26.Oct.2026"}},
        {"autumn change on first day",
         local(2026, 10, 25),
         local(2026, 10, 27),
         {"25.Oct.2026", "26.Oct.2026"}},
        {"autumn change day alone", local(2026, 10, 25), local(2026, 10, 26), {"25.Oct.2026"}},
    };
    for (const auto& c : cases) {
        const auto result = process({allDay("Away", c.start, c.end)});
        EXPECT_EQ(trackingDates(result.finalEventArray), c.dates) << c.name;
        for (std::size_t k = 0; k < result.finalEventArray.size(); ++k) {
            const LocalDateTime wall = toLocal(result.finalEventArray[k]->evDate());
            EXPECT_EQ(wall.hour, 0) << c.name << " entry " << k;
            EXPECT_EQ(wall.minute, 0) << c.name << " entry " << k;
        }
    }
}

TEST_F(DRVEventProcessorTest, TimedEventGivesOneEntryOnItsStartWithItsOwnTimes) {
    const TimePoint start = local(2026, 6, 12, 22);  // Friday
    const TimePoint end = local(2026, 6, 14, 10);    // Sunday
    const auto result = process({timed("Party", start, end, "Barn")});
    ASSERT_EQ(result.finalEventArray.size(), 1u);
    const auto& entry = *result.finalEventArray[0];
    EXPECT_EQ(entry.evDate(), start);
    EXPECT_EQ(entry.evStart(), start);
    EXPECT_EQ(entry.evEnd(), end);
    EXPECT_EQ(entry.allDay(), 0);
    EXPECT_EQ(entry.trackingDate(), "12.Jun.2026");
    EXPECT_EQ(entry.evDisplayString().string(), "Party [22:00 - 10:00] (Barn)");
}

TEST_F(DRVEventProcessorTest, EachDayOfAnAllDayEventMeetsTheWeekdayFilterByItself) {
    settings.setObject(IntegerList{6}, keys::weekdayMasterArray);  // Saturday in en_GB
    const auto result = process({allDay("Trip", local(2026, 6, 12), local(2026, 6, 16), "Alps")});
    EXPECT_EQ(trackingDates(result.finalEventArray), std::vector<std::string>{"13.Jun.2026"});
    ASSERT_EQ(result.finalLocationArray.size(), 1u);
    EXPECT_EQ(result.finalLocationArray[0]->lCount(), 1);
}

TEST_F(DRVEventProcessorTest, EntriesKeepEventOrderAndLocationsAreTalliedExactly) {
    // Thursday 11 to Sunday 14 June 2026; Sunday (7) is not ticked.
    settings.setObject(IntegerList{1, 2, 3, 4, 5, 6}, keys::weekdayMasterArray);
    DRVEventProcessor processor(
        {
            timed("Gastroscopy", local(2026, 6, 11, 10), local(2026, 6, 11, 11, 30)),
            allDay("Dr. Pellow working", local(2026, 6, 11), local(2026, 6, 13), "Cathouse"),
            timed("Empty", local(2026, 6, 12, 9), local(2026, 6, 12, 10), ""),
            timed("Cats", local(2026, 6, 12, 9), local(2026, 6, 12, 10), "cathouse"),
            timed("Church", local(2026, 6, 14, 9), local(2026, 6, 14, 10), "Church"),
            allDay("Weekend", local(2026, 6, 13), local(2026, 6, 15), ""),
            timed("Walk", local(2026, 6, 12, 18), local(2026, 6, 12, 19)),
        },
        settings);
    const auto result = processor.fetchLocations();

    std::vector<std::string> lines;
    for (const auto& e : result.finalEventArray) lines.push_back(e->evDisplayString().string());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Gastroscopy [10:00 - 11:30] (No Location)",
                         "Dr. Pellow working [All Day] (Cathouse)",
                         "Dr. Pellow working [All Day] (Cathouse)",
                         "Empty [9:00 - 10:00] ()",
                         "Cats [9:00 - 10:00] (cathouse)",
                         "Weekend [All Day] ()",
                         "Walk [18:00 - 19:00] (No Location)",
                     }));
    EXPECT_EQ(trackingDates(result.finalEventArray),
              (std::vector<std::string>{"11.Jun.2026", "11.Jun.2026", "12.Jun.2026", "12.Jun.2026",
                                        "12.Jun.2026", "13.Jun.2026", "12.Jun.2026"}));

    std::vector<std::pair<std::string, std::int64_t>> tallies;
    for (const auto& t : result.finalLocationArray) {
        EXPECT_EQ(t->box(), 1);
        tallies.emplace_back(t->location(), t->lCount());
    }
    EXPECT_EQ(tallies, (std::vector<std::pair<std::string, std::int64_t>>{
                           {"No Location", 2}, {"Cathouse", 2}, {"", 2}, {"cathouse", 1}}));
    EXPECT_EQ(processor.uniqueLocations(),
              (std::vector<std::string>{"No Location", "Cathouse", "", "cathouse"}));
    EXPECT_EQ(result.finalEventArray, processor.finalEventArray());
}

TEST_F(DRVEventProcessorTest, OccurrencesOfOneEventShowTheirOwnTexts) {
    // Occurrences that share one event's details but read otherwise (as a store may hand them)
    // each keep their own title and location; those that read alike share their texts.
    const auto details = std::make_shared<const EventDetails>(EventDetails{"uid-1", "notes"});
    std::vector<StoreEvent> events;
    const struct {
        const char* title;
        std::optional<std::string> location;
    } occurrences[] = {{"Choir", "Hall"},    {"Choir", "Hall"},   {"Choir", std::nullopt},
                       {"Choir", "Church"},  {"Concert", "Hall"}, {"Bell\xff", "Hall"},
                       {"Bell\xff", "Hall"}, {"Choir", "Hall"}};
    int day = 1;
    for (const auto& o : occurrences) {
        events.push_back(
            timed(o.title, local(2026, 6, day, 19), local(2026, 6, day, 20), o.location));
        events.back().details = details;
        ++day;
    }
    // The same texts at another time of day: a line of its own.
    events.push_back(timed("Choir", local(2026, 6, day, 21), local(2026, 6, day, 22), "Hall"));
    events.back().details = details;
    const auto result = process(events);
    std::vector<std::string> lines;
    for (const auto& e : result.finalEventArray) {
        lines.push_back(e->evDisplayText());
        EXPECT_EQ(e->details(), details);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Choir [19:00 - 20:00] (Hall)", "Choir [19:00 - 20:00] (Hall)",
                         "Choir [19:00 - 20:00] (No Location)", "Choir [19:00 - 20:00] (Church)",
                         "Concert [19:00 - 20:00] (Hall)", "Bell\uFFFD [19:00 - 20:00] (Hall)",
                         "Bell\uFFFD [19:00 - 20:00] (Hall)", "Choir [19:00 - 20:00] (Hall)",
                         "Choir [21:00 - 22:00] (Hall)"}));
    const auto& list = result.finalEventArray;
    EXPECT_FALSE(list[2]->hasLocation());
    EXPECT_TRUE(list[3]->hasLocation());
    EXPECT_EQ(&list[0]->evTitle(), &list[1]->evTitle()) << "texts read alike are shared";
    EXPECT_EQ(&list[5]->evTitle(), &list[6]->evTitle()) << "also when made safe";
    EXPECT_EQ(&list[0]->evDisplayText(), &list[1]->evDisplayText())
        << "lines read alike are shared";
    EXPECT_EQ(&list[7]->evTitle(), &list[8]->evTitle());
    EXPECT_NE(&list[7]->evDisplayText(), &list[8]->evDisplayText());
}

TEST_F(DRVEventProcessorTest, EmptyWeekdayMaskOrNoEventsGiveEmptyLists) {
    EXPECT_TRUE(process({}).finalEventArray.empty());
    settings.setObject(IntegerList{}, keys::weekdayMasterArray);
    const auto result =
        process({timed("Gastroscopy", local(2026, 6, 11, 10), local(2026, 6, 11, 11, 30)),
                 allDay("Away", local(2026, 6, 1), local(2026, 6, 8))});
    EXPECT_TRUE(result.finalEventArray.empty());
    EXPECT_TRUE(result.finalLocationArray.empty());
}

TEST_F(DRVEventProcessorTest, WeekdayMaskIsReadWhenTheProcessorIsMade) {
    DRVEventProcessor processor(
        {timed("Gastroscopy", local(2026, 6, 11, 10), local(2026, 6, 11, 11, 30))}, settings);
    settings.setObject(IntegerList{}, keys::weekdayMasterArray);
    EXPECT_EQ(processor.fetchLocations().finalEventArray.size(), 1u);
}

TEST_F(DRVEventProcessorTest, aListCutAtItsMostEntriesSaysFromWhenItIsIncomplete) {
    // With room for four entries.
    settings.setObject(local(2026, 6, 1), keys::StartDate);
    settings.setObject(local(2026, 7, 1), keys::EndDate);
    const auto at = [](int day, int hour = 0) { return local(2026, 6, day, hour); };
    const struct {
        const char* label;
        std::vector<StoreEvent> events;
        std::size_t listed;
        std::optional<TimePoint> incompleteFrom;
    } cases[] = {
        {"exactly four: complete",
         {timed("a", at(2, 9), at(2, 10)), timed("b", at(3, 9), at(3, 10)),
          allDay("c", at(4), at(6))},
         4,
         std::nullopt},
        {"a fifth timed event",
         {timed("a", at(2, 9), at(2, 10)), timed("b", at(3, 9), at(3, 10)),
          allDay("c", at(4), at(6)), timed("d", at(7, 9), at(7, 10))},
         4,
         at(7, 9)},
        {"cut within an all-day event: from its start",
         {timed("a", at(2, 9), at(2, 10)), allDay("b", at(3), at(10))},
         4,
         at(3)},
        {"cut within an event begun before the range: from the range's start",
         {allDay("a", local(2026, 5, 30), at(20))},
         4,
         at(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = DRVEventProcessor(c.events, settings, 4).fetchLocations();
        EXPECT_EQ(result.finalEventArray.size(), c.listed);
        EXPECT_EQ(result.incompleteFrom, c.incompleteFrom);
    }
    EXPECT_EQ(DRVEventProcessor::cutMessage(at(3)),
              "the list stops at 2000000 day entries: from Wednesday, 3 June 2026 on, entries "
              "are missing");
}

}  // namespace
}  // namespace dorvane
