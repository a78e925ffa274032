/*
 * Keeps the overrides of each UID in a numbered list, found by UID and handed out by number to the
 * first that asks.
 */
#include "calendar/ics/IcsSeriesOverrides.h"

namespace dorvane::ics {

void takeOverrides(IcsEvent& series, const SeriesOverrides& overrides) {
    series.replacedDates = overrides.replacedDates;
    series.thisAndFutureOverrides = overrides.thisAndFutureOverrides;
}

SeriesOverrides& OverrideLists::of(const std::string& uid) {
    if (auto found = m_numbers.find(uid); found != m_numbers.end()) return m_lists[found->second];
    // The map's keys are views, so the UID is first stored in the deque, whose strings stay in
    // place as it grows.
    auto [it, added] = m_numbers.try_emplace(m_uids.emplace_back(uid), m_lists.size());
    if (added) m_lists.emplace_back();
    return m_lists[it->second];
}

std::int32_t OverrideLists::numberOf(std::string_view uid) const {
    const auto found = m_numbers.find(uid);
    return found == m_numbers.end() ? -1 : static_cast<std::int32_t>(found->second);
}

std::int32_t OverrideLists::serve(std::int32_t number) {
    // Lists may have been added since the last call.
    m_served.resize(m_lists.size());
    const auto at = static_cast<std::size_t>(number);
    if (number < 0 || at >= m_served.size() || m_served[at]) return -1;
    m_served[at] = true;
    return number;
}

}  // namespace dorvane::ics
