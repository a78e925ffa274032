#include "calendar/EventsInStoreOrder.h"

#include <algorithm>
#include <tuple>

namespace dorvane {

std::vector<StoreEvent> EventsInStoreOrder::take() {
    std::stable_sort(m_found.begin(), m_found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.event.startDate, a.calendarIndex, a.event.title) <
               std::tie(b.event.startDate, b.calendarIndex, b.event.title);
    });
    std::vector<StoreEvent> events;
    events.reserve(m_found.size());
    for (Found& item : m_found) events.push_back(std::move(item.event));
    m_found.clear();
    return events;
}

}  // namespace dorvane
