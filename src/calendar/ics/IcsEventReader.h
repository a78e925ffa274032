#pragma once

#include <libical/ical.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/ics/IcsScanner.h"

// The one place that reads iCalendar text with libical: events, the zones a file defines and
// the calendar's own properties, with the problems that change or lose an event.
namespace dorvane::ics {

// The zones one VCALENDAR defines, by TZID; not owned.
using ZonesByTzid = std::map<std::string, icaltimezone*, std::less<>>;

// A recurrence date of a repeating event (RDATE), with its own end when given as a period.
struct RecurrenceDate {
    icaltimetype start{};
    std::optional<icaltimetype> end;
    std::optional<icaldurationtype> duration;
};

// One VEVENT in a compact form. Times keep their wall-clock fields and carry their resolved
// zone (none for floating times and dates), so that conversion happens when occurrences are
// made and follows the user's zone.
struct IcsEvent {
    std::string title;
    std::optional<std::string> location;
    icaltimetype start{};
    std::optional<icaltimetype> end;
    std::optional<icaldurationtype> duration;
    bool allDay = false;
    bool cancelled = false;
    bool isOverride = false;  // has a RECURRENCE-ID: replaces one occurrence of its series
    // An override with RANGE=THISANDFUTURE: it also changes every later occurrence.
    bool thisAndFuture = false;
    std::vector<std::string> rules;
    std::vector<RecurrenceDate> rdates;
    std::vector<icaltimetype> exdates;
    std::vector<icaltimetype> replacedDates;  // the RECURRENCE-IDs of this series' overrides
    // The overrides of this series that change every later occurrence too, in any order.
    std::vector<IcsEvent> thisAndFutureOverrides;
    std::string uid;
    // Its UID and DESCRIPTION, for every occurrence to share; never null once read.
    std::shared_ptr<const EventDetails> details;
    icaltimetype recurrenceId{};  // of an override
    int line = 0;                 // of its BEGIN
};

// The events of the text of one top-level VEVENT (itself and any event inside it, in the order
// of the text), whose first line is `firstLine`; the problems found in them are added to
// `problems`, without a path.
std::vector<IcsEvent> readEvents(std::string_view text, int firstLine, const ZonesByTzid& zones,
                                 std::vector<SourceProblem>& problems);

// The event of the text of one top-level VEVENT read by hand, when it is written in the plain
// form most writers use: one event with its alarms, texts without parameters, times with at most
// TZID and VALUE. Gives what readEvents() gives for it; none when the text is in any other form or
// readEvents() would find a problem in it, and then readEvents() must read it.
std::optional<IcsEvent> readPlainEvent(std::string_view text, int firstLine,
                                       const ZonesByTzid& zones);

// The most observances (STANDARD, DAYLIGHT) with a rule that one VTIMEZONE may have: each costs
// time in every year that times are read in, and a real zone has a handful.
inline constexpr int kMaxRepeatingObservances = 100;

// The zone the text of a VTIMEZONE defines, owned by the caller (icaltimezone_free(zone, 1)),
// and its TZID; none when it defines none, or when it has more than kMaxRepeatingObservances
// (then `problem` says so).
icaltimezone* readZone(std::string_view text, std::string& tzid,
                       std::optional<std::string>& problem);

// The X-WR-CALNAME of a VCALENDAR from its own properties (`calendarName`, unless already set),
// and the problems in them; `fileText` is the whole file, for the lines of the problems.
void readCalendarProperties(std::string_view fileText, const IcsScanner::Calendar& calendar,
                            std::optional<std::string>& calendarName,
                            std::vector<SourceProblem>& problems);

// A DATE or DATE-TIME value as the scan found it, with the zone its TZID names (empty: none);
// a null time when the value cannot be read.
icaltimetype readTime(const std::string& value, std::string_view tzid, const ZonesByTzid& zones);

// `time`, read from a value whose TZID is `tzid` (empty: none), with the zone that names, as
// readTime() gives it.
icaltimetype withZoneOf(icaltimetype time, std::string_view tzid, const ZonesByTzid& zones);

// Whether the fields of `t` name a real day (and time of day).
bool isRealTime(const icaltimetype& t);

}  // namespace dorvane::ics
