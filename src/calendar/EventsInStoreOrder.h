#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calendar/CalendarStore.h"

namespace dorvane {

// Gathers occurrences with the place of their calendar in a predicate, and gives them back in
// the order every store answers in: by start, then that place, then title; occurrences equal in
// all three keep the order they were added in.
class EventsInStoreOrder {
public:
    // Adds `event`, found in the calendar at `calendarIndex` of the predicate, and notes that
    // place in the event.
    void add(StoreEvent&& event, std::size_t calendarIndex) {
        event.calendarIndex = static_cast<std::uint32_t>(calendarIndex);
        m_found.push_back({std::move(event), calendarIndex});
    }
    // The occurrences in order; empties this object.
    std::vector<StoreEvent> take();

private:
    struct Found {
        StoreEvent event;
        std::size_t calendarIndex;
    };
    std::vector<Found> m_found;
};

}  // namespace dorvane
