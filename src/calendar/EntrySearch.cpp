#include "calendar/EntrySearch.h"

namespace dorvane {

bool EntrySearch::matches(const DRVFinalEvent& entry) {
    if (m_search.foundIn(entry.evTitle())) return true;
    if (entry.hasLocation() && m_search.foundIn(entry.evLocation())) return true;
    const auto& details = entry.details();
    return details && details->description && m_search.foundIn(*details->description);
}

DRVFinalEventList EntrySearch::filter(const DRVFinalEventList& entries) {
    if (matchesEverything()) return entries;
    DRVFinalEventList kept;
    for (const auto& entry : entries)
        if (matches(*entry)) kept.push_back(entry);
    return kept;
}

}  // namespace dorvane
