#pragma once

#include <functional>

#include "calendar/CalendarStore.h"
#include "calendar/ics/IcsEventReader.h"

namespace dorvane::ics {

// How far a series was followed for a range: all the range needs, or, when cut short, up to the
// wall-clock time of the last occurrence followed.
struct SeriesExpansion {
    bool complete = true;
    icaltimetype lastFollowed{};
};

// Calls `emit` for every occurrence of `event` that overlaps [start, end): its DTSTART, the
// dates of its rules (followed only until the range end) and its RDATEs, without its EXDATEs
// and without the occurrences its overrides replace. With `skipAhead`, rules that do not count
// their occurrences start close before the range rather than at the event's start. A series is
// cut short after following `maxOccurrences` occurrences.
SeriesExpansion expandSeries(const IcsEvent& event, TimePoint start, TimePoint end, bool skipAhead,
                             int maxOccurrences, const std::function<void(StoreEvent&&)>& emit);

}  // namespace dorvane::ics
