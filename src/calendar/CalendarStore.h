#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TimePoint.h"

namespace dorvane {

// A calendar as the store lists it.
struct StoreCalendar {
    std::string title;               // the name shown to the user
    std::string calendarIdentifier;  // stable across runs for the same source
    std::string kind{};  // what the calendar is: "file", "folder", "local", "CalDAV", ...
    // Where it comes from, said briefly, to tell it from a calendar of the same title: the
    // desktop account, the user on the host, the published calendar's account, the file's or
    // folder's path. May be empty.
    std::string origin{};
    friend bool operator==(const StoreCalendar&, const StoreCalendar&) = default;
};

// What an event says beyond its title, place and times; every occurrence of one event (of one
// override) shares one.
struct EventDetails {
    std::string uid;                         // empty when the event has none
    std::optional<std::string> description;  // none when the event has no DESCRIPTION
    friend bool operator==(const EventDetails&, const EventDetails&) = default;
};

// One occurrence of an event: a repeating event gives one per occurrence.
struct StoreEvent {
    std::string title;                    // always present, may be empty
    std::optional<std::string> location;  // none when the event has no LOCATION
    TimePoint startDate;                  // all-day: local midnight of the first day
    TimePoint endDate;                    // all-day: local midnight after the last day
    bool isAllDay = false;
    // The place of the event's calendar among the calendars of the predicate that found it.
    std::uint32_t calendarIndex = 0;
    // Its UID and description; none when the store does not know them.
    std::shared_ptr<const EventDetails> details{};

    // Equal in every field, the details compared by what they hold.
    friend bool operator==(const StoreEvent& a, const StoreEvent& b) {
        const bool sameDetails =
            a.details == b.details || (a.details && b.details && *a.details == *b.details);
        return sameDetails && a.title == b.title && a.location == b.location &&
               a.startDate == b.startDate && a.endDate == b.endDate && a.isAllDay == b.isAllDay &&
               a.calendarIndex == b.calendarIndex;
    }
};

// A problem met while reading a source: the file, the line where known, and what is wrong.
struct SourceProblem {
    std::string path;
    int line = 0;  // 0 when unknown
    std::string message;
    // "path:line: message" or "path: message".
    std::string describe() const;
};

// How far a query has come: called with the fraction of its work done, from 0 to 1, on the
// thread running the query. The fractions never go down, come at most about 100 times per
// query, and the last call gives exactly 1, also for a query with nothing to do.
//
// It may end the query by throwing: the exception reaches the caller of the query, and the store
// keeps nothing half done, neither an answer to give again nor a file read in part nor an index
// cache file of one. A file read anew reports as its scan goes, not only once it is read.
using QueryProgress = std::function<void(double fraction)>;

// What to fetch: a range and the calendars, in the order given; `progress`, when set, hears
// how far the query has come.
struct EventPredicate {
    TimePoint start;
    TimePoint end;
    std::vector<StoreCalendar> calendars;
    QueryProgress progress{};
    // Set by a caller that asks once (a command run): the store then keeps nothing of its answer
    // for a next ask of the same range, so the occurrences are held once.
    bool askedOnce = false;
};

// Read-only access to calendars and their events.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // Every calendar, in the store's order.
    virtual std::vector<StoreCalendar> calendarsForEntityType() = 0;

    // The calendar that bears `identifier`, or none.
    virtual std::optional<StoreCalendar> calendarWithIdentifier(const std::string& identifier) = 0;

    // Whether `identifier` has the form this store gives its calendars' identifiers (its
    // prefix, or a path): told from the text alone, at no cost, whether or not the calendar is
    // still there. No two stores own the same identifier.
    virtual bool ownsIdentifier(const std::string& identifier) const = 0;

    // A predicate for the events of `calendars` that overlap [start, end).
    EventPredicate predicateForEvents(TimePoint start, TimePoint end,
                                      std::vector<StoreCalendar> calendars) const {
        return EventPredicate{start, end, std::move(calendars), {}, false};
    }

    // Every occurrence matching `predicate`, ordered by start, then by the order of the
    // predicate's calendars, then by title.
    virtual std::vector<StoreEvent> eventsMatchingPredicate(const EventPredicate& predicate) = 0;

    // The problems met so far while reading sources.
    virtual std::vector<SourceProblem> problems() const = 0;

    // Said by a store that asks this one for the calendars of a query one at a time: first all
    // of them (this store's calendars of the query), then endQuery() once they were asked. A
    // store may make ready for all of them at once, as the desktop store opens its calendars
    // together, within one deadline, and reads them within one more. Nothing by default.
    virtual void beginQuery(const std::vector<StoreCalendar>& calendars) { (void)calendars; }
    virtual void endQuery() {}
};

}  // namespace dorvane
