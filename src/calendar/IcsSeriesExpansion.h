#pragma once

#include <functional>

#include "calendar/CalendarStore.h"
#include "calendar/IcsEventReader.h"

namespace dorvane::ics {

// Calls `emit` for every occurrence of `event` that overlaps [start, end): its DTSTART, the
// dates of its rules (followed only until the range end) and its RDATEs, without its EXDATEs
// and without the occurrences its overrides replace. With `skipAhead`, rules that do not count
// their occurrences start close before the range rather than at the event's start. False when
// the series was cut short after following `maxOccurrences` occurrences.
bool expandSeries(const IcsEvent& event, TimePoint start, TimePoint end, bool skipAhead,
                  int maxOccurrences, const std::function<void(StoreEvent&&)>& emit);

}  // namespace dorvane::ics
