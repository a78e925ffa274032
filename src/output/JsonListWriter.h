#pragma once

#include <iosfwd>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/DRVFinalEvent.h"

namespace dorvane {

// Writes per-day records for other programs to read: the same entries and dates as the dated
// list, whatever the display settings. Each entry holds its title, start and end (date-times
// with the user's offset; for an all-day entry its day and the next, as dates), whether it is
// all-day, its location (null when the event has none), description, calendar title and
// identifier, UID and whether it is one day of a longer event. Texts that are not UTF-8 are
// written with U+FFFD in place of what cannot be read.
class JsonListWriter {
public:
    // `calendars` are the calendars fetched: an entry's calendarIndex names its place there.
    explicit JsonListWriter(const std::vector<StoreCalendar>& calendars);

    // One JSON document: an array of days, dates ascending, each {"date", "entries"}.
    void writeDocument(const DRVFinalEventList& entries, std::ostream& out) const;

    // One JSON object a line, the entry with its "date" first, in the order of the document.
    void writeLines(const DRVFinalEventList& entries, std::ostream& out) const;

private:
    const std::vector<StoreCalendar>& m_calendars;
};

}  // namespace dorvane
