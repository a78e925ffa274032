#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calendar/CalendarStore.h"

namespace dorvane {

// Gathers occurrences with the place of their calendar in a predicate, and gives them back in
// the order every store answers in: by start, then that place, then title; occurrences equal in
// all three keep the order they were added in. The occurrences are held once: take() orders
// them where they lie.
class EventsInStoreOrder {
public:
    // Adds `event`, found in the calendar at `calendarIndex` of the predicate, and notes that
    // place in the event.
    void add(StoreEvent&& event, std::size_t calendarIndex) {
        event.calendarIndex = static_cast<std::uint32_t>(calendarIndex);
        m_found.push_back(std::move(event));
    }
    // Adds every occurrence of `events`, all found in the calendar at `calendarIndex`; the first
    // answer added is taken over whole.
    void add(std::vector<StoreEvent>&& events, std::size_t calendarIndex);
    // The occurrences in order; empties this object.
    std::vector<StoreEvent> take();

private:
    std::vector<StoreEvent> m_found;
};

}  // namespace dorvane
