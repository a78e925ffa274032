#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calendar/ics/IcsEventReader.h"

namespace dorvane::ics {

// The overrides of one UID, which its first event (the series) takes.
struct SeriesOverrides {
    std::vector<icaltimetype> replacedDates;       // their RECURRENCE-IDs
    std::vector<IcsEvent> thisAndFutureOverrides;  // those that change the later occurrences too
};

// Gives `series` the overrides of its UID.
void takeOverrides(IcsEvent& series, const SeriesOverrides& overrides);

// The lists of overrides of a file, by UID, each handed to one series at most.
class OverrideLists {
public:
    explicit OverrideLists(std::vector<SeriesOverrides>& lists) : m_lists(lists) {}

    bool empty() const { return m_numbers.empty(); }

    // The list of `uid`, made when it has none yet.
    SeriesOverrides& of(const std::string& uid);

    // The number of the list of `uid`; -1 when it has none.
    std::int32_t numberOf(std::string_view uid) const;

    // `number` the first time it is asked for, else -1: a list goes to one series.
    std::int32_t serve(std::int32_t number);

private:
    std::vector<SeriesOverrides>& m_lists;
    std::unordered_map<std::string_view, std::size_t> m_numbers;
    std::deque<std::string> m_uids;  // the keys of m_numbers
    std::vector<bool> m_served;
};

}  // namespace dorvane::ics
