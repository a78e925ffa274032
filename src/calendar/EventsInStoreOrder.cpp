#include "calendar/EventsInStoreOrder.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace dorvane {

std::vector<StoreEvent> EventsInStoreOrder::take() {
    auto before = [](const Found& a, const Found& b) {
        return std::tie(a.event.startDate, a.calendarIndex, a.event.title) <
               std::tie(b.event.startDate, b.calendarIndex, b.event.title);
    };
    std::vector<StoreEvent> events;
    events.reserve(m_found.size());
    // Occurrences are large to move about: their order is found first (often they came in it
    // already, as from a store asked for one calendar), then each is moved once.
    if (std::is_sorted(m_found.begin(), m_found.end(), before)) {
        for (Found& item : m_found) events.push_back(std::move(item.event));
    } else {
        std::vector<std::uint32_t> order(m_found.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return before(m_found[a], m_found[b]);
        });
        for (const std::uint32_t i : order) events.push_back(std::move(m_found[i].event));
    }
    m_found.clear();
    return events;
}

}  // namespace dorvane
