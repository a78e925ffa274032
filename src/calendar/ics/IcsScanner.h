#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/CalendarStore.h"

namespace dorvane::ics {

// A quick pass over iCalendar text that does not parse it: it checks that BEGIN and END lines
// pair up, finds the calendars and their top-level components (events, zones, ...), and picks
// from each event the few properties that place it in time, so that only the events a range
// needs are parsed in full. It also holds the text to the loader's limits on line length and
// nesting depth.
class IcsScanner {
public:
    // A date or date-time property as written: its value and its TZID parameter.
    struct Time {
        bool present = false;
        std::string_view value;
        std::string_view tzid;
    };

    // One top-level component of a calendar. The views point into the scanned text, or into
    // the scanner's own storage for folded lines; they stay valid until the next component.
    struct Component {
        std::string kind;           // upper case: VEVENT, VTIMEZONE, ...
        std::size_t textBegin = 0;  // offset of its BEGIN line
        std::size_t textEnd = 0;    // offset after its END line
        int line = 0;               // the line of its BEGIN
        std::size_t calendar = 0;   // index of its calendar in Result::calendars
        // A line too long or components nested too deep: the component is left out and a
        // problem says why.
        bool rejected = false;
        // The scan saw something it does not read (a line without a colon, a component inside
        // an event): the event must be parsed in full to know where it lies and what is wrong.
        bool needsFullRead = false;
        // The first of each of these in the event itself (not in its alarms).
        Time start, end, recurrenceId;
        std::optional<std::string_view> duration;
        std::optional<std::string_view> uid;
        std::vector<std::string_view> rules;
        std::vector<std::string_view> rdates;  // the values of its RDATEs
    };

    // A VCALENDAR: the line of its name (X-WR-CALNAME) as written, when it has one, and the
    // line of its BEGIN.
    struct Calendar {
        std::string header;
        int line = 0;
    };

    struct Result {
        std::vector<Calendar> calendars;
        // Set when the text is not iCalendar: nothing of it can be trusted then.
        std::optional<SourceProblem> broken;
        // Rejected components and lines, in the order of the text. Where BEGIN and END stop
        // pairing up (a file cut off, a misspelt END), the whole components before are kept
        // and one problem says from which line on the text is left out.
        std::vector<SourceProblem> problems;
    };

    // The longest content line (after unfolding) read, in bytes.
    static constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;
    // The deepest nesting of components read, the VCALENDAR counting as one.
    static constexpr std::size_t kMaxDepth = 32;

    // Whether text that begins with `start` (without a byte order mark) can be iCalendar, from
    // its first content line: none when it can, else the problem that says it is not. `whole`
    // tells that `start` is all of the text.
    static std::optional<SourceProblem> problemOfStart(std::string_view start, bool whole);

    // Scans `text` (without a byte order mark) and calls `visit` for each top-level component
    // in the order of the text, rejected ones included. Problems have no path.
    Result scan(std::string_view text, const std::function<void(const Component&)>& visit);

private:
    // The folded lines of the current component, unfolded.
    std::deque<std::string> m_unfolded;
};

}  // namespace dorvane::ics
