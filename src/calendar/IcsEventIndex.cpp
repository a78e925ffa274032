#include "calendar/IcsEventIndex.h"

#include <algorithm>

namespace dorvane {

void IcsEventIndex::add(std::uint32_t item, Seconds first, Seconds last) {
    if (last < first || last - first > kShortSpan) {
        m_wide.push_back({first, last, item});
        return;
    }
    m_short.push_back({first, static_cast<std::uint32_t>(last - first), item});
}

void IcsEventIndex::seal() {
    // Items found are sorted by number afterwards, so entries that start together may lie in any
    // order: an unstable sort, which needs no buffer, does.
    std::sort(m_short.begin(), m_short.end(),
              [](const ShortEntry& a, const ShortEntry& b) { return a.first < b.first; });
}

std::vector<std::uint32_t> IcsEventIndex::itemsTouching(Seconds start, Seconds end) const {
    std::vector<std::uint32_t> items;
    auto from =
        std::lower_bound(m_short.begin(), m_short.end(), start - kShortSpan,
                         [](const ShortEntry& e, Seconds value) { return e.first < value; });
    for (auto it = from; it != m_short.end() && it->first < end; ++it) {
        if (it->first + it->length >= start) items.push_back(it->item);
    }
    for (const WideEntry& e : m_wide) {
        if (e.first < end && e.last >= start) items.push_back(e.item);
    }
    std::sort(items.begin(), items.end());
    return items;
}

std::optional<IcsEventIndex> IcsEventIndex::sealedFrom(std::vector<ShortEntry> shortEntries,
                                                       std::vector<WideEntry> wideEntries,
                                                       std::size_t items) {
    Seconds previous = std::numeric_limits<Seconds>::min();
    for (const ShortEntry& e : shortEntries) {
        if (e.first < previous || e.length > kShortSpan || e.item >= items || e.first > kNoLimit ||
            e.first < -kNoLimit)
            return std::nullopt;
        previous = e.first;
    }
    for (const WideEntry& e : wideEntries) {
        if (e.item >= items) return std::nullopt;
    }
    IcsEventIndex index;
    index.m_short = std::move(shortEntries);
    index.m_wide = std::move(wideEntries);
    return index;
}

}  // namespace dorvane
