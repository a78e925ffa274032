#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/desktop/GLibThread.h"

namespace dorvane {

// The desktop's calendar store (its local calendars and those of the online accounts), read
// through libecal, never written.
//
// Threads: libecal's objects are created and used on one GLibThread of this store, each call
// under the thread's private GMainContext, and every connection is made asynchronously while
// that context is iterated, so it answers as soon as the store does. The public functions hand
// their work to that thread and wait for it: they may be called from any thread (one at a time),
// and take as long as the store takes, up to seconds when its services start, so a window calls
// them off its own thread.
//
// A calendar is named by kIdentifierPrefix and its source's UID, titled by the source's display
// name (made distinct where two share it) and listed in the order of the titles. Events are read
// as iCalendar text and expanded by the same code as calendar files, so both answer alike;
// floating times follow the user's zone.
class DesktopCalendarStore final : public CalendarStore {
public:
    static constexpr std::string_view kIdentifierPrefix = "eds:";

    // Starts connecting to the store and returns at once.
    DesktopCalendarStore();
    ~DesktopCalendarStore() override;

    // Why the store cannot be used (no session bus, its service neither running nor
    // startable), or none when it answers. Waits for the connection.
    std::optional<std::string> unavailableReason();
    // False when the store did not answer within its deadline (which unavailableReason() says),
    // rather than answering or being known not to be there. Waits for the connection.
    bool answeredInTime();

    // Every enabled calendar source; none when the store is unavailable.
    std::vector<StoreCalendar> calendarsForEntityType() override;

    // The enabled calendar of that identifier, or none.
    std::optional<StoreCalendar> calendarWithIdentifier(const std::string& identifier) override;

    // Those that begin with kIdentifierPrefix.
    bool ownsIdentifier(const std::string& identifier) const override {
        return identifier.starts_with(kIdentifierPrefix);
    }

    // Every occurrence overlapping the range in the predicate's calendars, ordered by start,
    // then calendar order, then title. Remote calendars are refreshed before their first query.
    // The calendars are opened and read within deadlines: one that does not answer in time is
    // left out, and a problem names it.
    std::vector<StoreEvent> eventsMatchingPredicate(const EventPredicate& predicate) override;

    // Calendars that could not be opened or read in the last query, and problems in their
    // events.
    std::vector<SourceProblem> problems() const override;

    // Opens the calendars not open yet all at once, within one deadline; the calendars asked
    // until endQuery() share the deadline of their reading.
    void beginQuery(const std::vector<StoreCalendar>& calendars) override;
    void endQuery() override { m_query.reset(); }

private:
    struct State;
    struct Fetched;
    // Opens the calendars of these source UIDs that are not open yet, all at once, waiting for
    // them up to a deadline; why each one that could not be opened could not, by UID.
    std::map<std::string, std::string> openCalendars(const std::vector<std::string>& uids);
    // Reads the events of the open `calendar` in [start, end), giving up at `readBy`.
    Fetched fetchEvents(const StoreCalendar& calendar, TimePoint start, TimePoint end,
                        std::chrono::steady_clock::time_point readBy);

    // What beginQuery() found: the calendars that did not open, by source UID, and when their
    // reading must end.
    struct Query {
        std::map<std::string, std::string> unopened;
        std::chrono::steady_clock::time_point readBy;
    };
    std::optional<Query> m_query;

    std::unique_ptr<State> m_state;  // used on m_thread only
    GLibThread m_thread;
    mutable std::mutex m_problemsMutex;
    std::vector<SourceProblem> m_problems;
};

}  // namespace dorvane
