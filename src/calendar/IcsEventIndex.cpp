#include "calendar/IcsEventIndex.h"

#include <algorithm>

namespace dorvane {

void IcsEventIndex::add(std::uint32_t item, Seconds first, Seconds last) {
    if (last - first > kShortSpan) {
        m_wide.push_back({first, last, item});
        return;
    }
    m_short.push_back({first, last, item});
}

void IcsEventIndex::seal() {
    // Items found are sorted by number afterwards, so entries that start together may lie in any
    // order: an unstable sort, which needs no buffer, does.
    std::sort(m_short.begin(), m_short.end(),
              [](const Entry& a, const Entry& b) { return a.first < b.first; });
}

std::vector<std::uint32_t> IcsEventIndex::itemsTouching(Seconds start, Seconds end) const {
    std::vector<std::uint32_t> items;
    auto from = std::lower_bound(m_short.begin(), m_short.end(), start - kShortSpan,
                                 [](const Entry& e, Seconds value) { return e.first < value; });
    for (auto it = from; it != m_short.end() && it->first < end; ++it) {
        if (it->last >= start) items.push_back(it->item);
    }
    for (const Entry& e : m_wide) {
        if (e.first < end && e.last >= start) items.push_back(e.item);
    }
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace dorvane
