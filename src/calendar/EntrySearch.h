#pragma once

#include <string_view>

#include "calendar/DRVFinalEvent.h"
#include "platform/TextSearch.h"

namespace dorvane {

// Keeps the entries whose event holds a text in its title, location or description, compared
// as TextSearch compares (case and accents aside, in the user's collation). The "No Location"
// that stands for a missing location is not searched.
class EntrySearch {
public:
    explicit EntrySearch(std::string_view text) : m_search(text) {}

    // Whether `entry`'s event holds the text.
    bool matches(const DRVFinalEvent& entry);
    // Whether every entry matches (an empty text).
    bool matchesEverything() const { return m_search.matchesEverything(); }
    // The entries of `entries` that match, in their order.
    DRVFinalEventList filter(const DRVFinalEventList& entries);

private:
    TextSearch m_search;
};

}  // namespace dorvane
