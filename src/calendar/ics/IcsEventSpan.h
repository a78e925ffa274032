#pragma once

#include <optional>

#include "calendar/ics/IcsEventIndex.h"
#include "calendar/ics/IcsScanner.h"

namespace dorvane::ics {

// Where in time an event the quick scan saw can have occurrences, read from its DTSTART, DTEND
// or DURATION and the UNTIL or COUNT of its rules: wall-clock readings widened on both sides by
// more than any zone's offset, ready for IcsEventIndex, with where in each year an event that
// repeats yearly on its start's day can be. None when the scan cannot tell and the
// event must be read in full.
struct IcsEventSpan {
    IcsEventIndex::Seconds first = 0;
    IcsEventIndex::Seconds last = 0;
    // For an event repeated once a year on its start's day, where in each year it can be.
    IcsEventIndex::YearlyWindow yearly{};

    static std::optional<IcsEventSpan> of(const IcsScanner::Component& event);
};

}  // namespace dorvane::ics
