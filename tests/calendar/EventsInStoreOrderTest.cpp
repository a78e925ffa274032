/*
 * Checks the container that gathers events calendar by calendar and hands them back as one ordered
 * list. Events go in singly or as a vector, each time with a calendar index, and take() returns
 * them with that index in calendarIndex. Helpers turn the list into text, so one comparison covers
 * order and index together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/EventsInStoreOrder.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::local;

StoreEvent at(int hour, std::string title) {
    return StoreEvent{std::move(title), std::nullopt, local(2026, 6, 1, hour),
                      local(2026, 6, 1, hour + 1), false};
}

// "title@calendar" for each event, in the order given back.
std::vector<std::string> described(const std::vector<StoreEvent>& events) {
    std::vector<std::string> result;
    for (const StoreEvent& event : events)
        result.push_back(event.title + "@" + std::to_string(event.calendarIndex));
    return result;
}

TEST(EventsInStoreOrderTest, OrdersByStartThenCalendarThenTitleKeepingTiesAsAdded) {
    EventsInStoreOrder found;
    // Several cycles of places, and ties in all three keys (the two "b"s of calendar 1 at 10).
    found.add(at(12, "z"), 0);
    found.add(at(10, "b"), 1);
    found.add(at(9, "c"), 1);
    found.add(at(10, "a"), 1);
    found.add(at(10, "b"), 1);
    std::vector<StoreEvent> second{at(10, "a"), at(8, "y")};
    // The location marks the "a" of calendar 0, which shares its start and title with the "a" of
    // calendar 1, and shows that an event's other fields move with it.
    second[0].location = "first";
    found.add(std::move(second), 0);
    std::vector<StoreEvent> events = found.take();
    EXPECT_EQ(described(events),
              (std::vector<std::string>{"y@0", "c@1", "a@0", "a@1", "b@1", "b@1", "z@0"}));
    EXPECT_EQ(events[2].location, "first");
    EXPECT_TRUE(found.take().empty()) << "take() empties";
}

TEST(EventsInStoreOrderTest, AnAnswerInOrderIsGivenBackAsAdded) {
    EventsInStoreOrder found;
    found.add(std::vector<StoreEvent>{at(8, "a"), at(9, "b"), at(9, "c")}, 2);
    EXPECT_EQ(described(found.take()), (std::vector<std::string>{"a@2", "b@2", "c@2"}));
}

}  // namespace
}  // namespace dorvane
