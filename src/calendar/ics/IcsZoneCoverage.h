#pragma once

#include <libical/ical.h>

#include <cstdint>

// A VTIMEZONE describes its zone only between its first and last dated changes of offset: many
// describe a few years (the rules of the year they were written, or of years long past) or none
// at all. Outside those, a zone the system knows by the same name (its TZID, the location it
// names, or the Windows zone name it bears) is read by the system's rules; a zone only the file
// defines keeps the file's definition everywhere.
namespace dorvane::ics {

// The changes of offset that the observances of `definition` (a VTIMEZONE) date, as seconds
// since 1970 in UTC: from the first to the last, `last` being none when a rule repeats without
// end. Empty (`first > last`) when it dates none.
struct ZoneDefinitionSpan {
    std::int64_t first = 0;
    std::int64_t last = -1;
    bool endless = false;
};
ZoneDefinitionSpan definitionSpanOf(icalcomponent* definition);

// Keeps what is needed to read `zone` (defined by a calendar, or lent by a store) as described
// above, until as many release() calls as add() calls for it. Safe from any thread.
void addZoneCoverage(icaltimezone* zone);
void releaseZoneCoverage(icaltimezone* zone);

// The zone whose offset holds for `zone` at `utc` (seconds since 1970): `zone` itself, or the
// system's zone of its name outside what its definition describes.
icaltimezone* zoneHolding(icaltimezone* zone, std::int64_t utc);

}  // namespace dorvane::ics
