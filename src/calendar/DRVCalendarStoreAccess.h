#pragma once

#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/DRVCalendar.h"

namespace dorvane {

class SettingsStore;

// The one way the application talks to the calendar store: lists the calendars and fetches
// the events of the ticked ones between the stored start and end dates.
class DRVCalendarStoreAccess {
public:
    // Keeps both references for the object's life.
    DRVCalendarStoreAccess(CalendarStore& es, const SettingsStore& settings);

    // The store this object reads.
    CalendarStore& es() const { return m_es; }

    // A new, unticked record for every calendar, in the store's order.
    std::vector<DRVCalendar> fetchAllCalendars();

    // The events of the calendars named by CurrentCalendars (in that order, repeats kept,
    // unknown identifiers left out) between StartDate and EndDate, as the store answers them.
    // The settings are read at every call. `progress`, when set, hears how far the store came.
    // `askedOnce` tells the store that no second ask will follow (see EventPredicate).
    std::vector<StoreEvent> fetchNeededEvents(const QueryProgress& progress = {},
                                              bool askedOnce = false);

    // The calendars the last fetchNeededEvents() asked for, in its order: an event's
    // calendarIndex is its calendar's place here.
    const std::vector<StoreCalendar>& fetchedCalendars() const { return m_fetchedCalendars; }

private:
    CalendarStore& m_es;
    const SettingsStore& m_settings;
    std::vector<StoreCalendar> m_fetchedCalendars;
};

}  // namespace dorvane
