#include "calendar/EventsInStoreOrder.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <tuple>
#include <utility>

namespace dorvane {

void EventsInStoreOrder::add(std::vector<StoreEvent>&& events, std::size_t calendarIndex) {
    for (StoreEvent& event : events)
        event.calendarIndex = static_cast<std::uint32_t>(calendarIndex);
    if (m_found.empty()) {
        m_found = std::move(events);
        return;
    }
    m_found.reserve(m_found.size() + events.size());
    std::move(events.begin(), events.end(), std::back_inserter(m_found));
    events.clear();
}

std::vector<StoreEvent> EventsInStoreOrder::take() {
    auto before = [](const StoreEvent& a, const StoreEvent& b) {
        return std::tie(a.startDate, a.calendarIndex, a.title) <
               std::tie(b.startDate, b.calendarIndex, b.title);
    };
    std::vector<StoreEvent> events = std::move(m_found);
    m_found.clear();
    // Often the occurrences came in order already (as from a store asked for one calendar).
    if (std::is_sorted(events.begin(), events.end(), before)) return events;
    // Occurrences are large to move about: their order is found on their numbers, then each
    // is moved once, along the cycles of that order, within the one vector.
    std::vector<std::uint32_t> order(events.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return before(events[a], events[b]);
    });
    // order[i] is the occurrence that belongs at i; an entry set to its own place is done.
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        StoreEvent held = std::move(events[start]);
        std::uint32_t place = start;
        while (order[place] != start) {
            const std::uint32_t from = order[place];
            events[place] = std::move(events[from]);
            order[place] = place;
            place = from;
        }
        events[place] = std::move(held);
        order[place] = place;
    }
    return events;
}

}  // namespace dorvane
