#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::at;
using test::fixturePath;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The real store, with a record of the predicates it was asked.
class RecordingStore : public CalendarStore {
public:
    explicit RecordingStore(std::vector<CalendarSource> sources) : m_store(std::move(sources)) {}
    std::vector<StoreCalendar> calendarsForEntityType() override {
        return m_store.calendarsForEntityType();
    }
    std::optional<StoreCalendar> calendarWithIdentifier(const std::string& identifier) override {
        return m_store.calendarWithIdentifier(identifier);
    }
    bool ownsIdentifier(const std::string& identifier) const override {
        return m_store.ownsIdentifier(identifier);
    }
    std::vector<StoreEvent> eventsMatchingPredicate(const EventPredicate& predicate) override {
        asked.push_back(predicate);
        return m_store.eventsMatchingPredicate(predicate);
    }
    std::vector<SourceProblem> problems() const override { return m_store.problems(); }

    std::vector<EventPredicate> asked;

private:
    IcsCalendarStore m_store;
};

class StoreAccess : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    RecordingStore store{{{fixturePath("calendars/a.ics"), true, false},
                          {fixturePath("calendars/b.ics"), true, false}}};
    DRVCalendarStoreAccess access{store, settings};

    std::string idOf(const std::string& title) {
        for (const auto& calendar : store.calendarsForEntityType())
            if (calendar.title == title) return calendar.calendarIdentifier;
        return {};
    }
};

TEST_F(StoreAccess, CalendarRecordsStartUntickedEveryTime) {
    settings.setObject(TextList{idOf("Calendar A")}, keys::CurrentCalendars);
    auto records = access.fetchAllCalendars();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].title(), "Calendar A");
    EXPECT_EQ(records[0].calID(), idOf("Calendar A"));
    EXPECT_EQ(records[0].box(), 0);
    records[0].swapBoxStatus();
    EXPECT_EQ(records[0].box(), 1);
    records[0].swapBoxStatus();
    EXPECT_EQ(records[0].box(), 0);
    records[1].swapBoxStatus();
    EXPECT_EQ(access.fetchAllCalendars()[1].box(), 0);  // new records, unticked
}

TEST_F(StoreAccess, PassesCalendarsInStoredOrderWithStoredDates) {
    settings.setObject(TextList{idOf("b"), "/calendar/that/left", idOf("Calendar A")},
                       keys::CurrentCalendars);
    settings.setObject(at("2026-03-10T00:00:00Z"), keys::StartDate);
    settings.setObject(at("2026-03-11T00:00:00Z"), keys::EndDate);
    std::vector<std::string> titles;
    for (const auto& event : access.fetchNeededEvents()) titles.push_back(event.title);
    EXPECT_THAT(titles, ElementsAre("Early", "Beta", "Alpha", "Zeta"));
    ASSERT_EQ(store.asked.size(), 1u);
    EXPECT_EQ(store.asked[0].start, at("2026-03-10T00:00:00Z"));
    EXPECT_EQ(store.asked[0].end, at("2026-03-11T00:00:00Z"));
    ASSERT_EQ(store.asked[0].calendars.size(), 2u);
    EXPECT_EQ(store.asked[0].calendars[0].title, "b");
    EXPECT_EQ(store.asked[0].calendars[1].title, "Calendar A");

    // The settings are read again at the next call.
    settings.setObject(at("2026-03-10T09:30:00Z"), keys::StartDate);
    titles.clear();
    for (const auto& event : access.fetchNeededEvents()) titles.push_back(event.title);
    EXPECT_THAT(titles, ElementsAre("Beta", "Alpha", "Zeta"));
}

TEST_F(StoreAccess, EmptyChoiceStillAsksTheStore) {
    settings.setObject(TextList{}, keys::CurrentCalendars);
    EXPECT_THAT(access.fetchNeededEvents(), IsEmpty());
    ASSERT_EQ(store.asked.size(), 1u);
    EXPECT_THAT(store.asked[0].calendars, IsEmpty());
}

}  // namespace
}  // namespace dorvane
