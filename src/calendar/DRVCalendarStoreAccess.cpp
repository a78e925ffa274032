/*
 * Turns the stored settings into one query on the calendar store and returns the answer
 * unfiltered. A fetch resolves the chosen identifiers to calendars, remembers that list and only
 * then asks, so fetchedCalendars() fits the events of the latest fetch alone.
 */
#include "calendar/DRVCalendarStoreAccess.h"

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace dorvane {

DRVCalendarStoreAccess::DRVCalendarStoreAccess(CalendarStore& es, const SettingsStore& settings)
    : m_es(es), m_settings(settings) {}

std::vector<DRVCalendar> DRVCalendarStoreAccess::fetchAllCalendars() {
    std::vector<DRVCalendar> records;
    for (const StoreCalendar& calendar : m_es.calendarsForEntityType())
        records.emplace_back(calendar);
    return records;
}

std::vector<StoreEvent> DRVCalendarStoreAccess::fetchNeededEvents(const QueryProgress& progress,
                                                                  bool askedOnce) {
    std::vector<StoreCalendar> calendars;
    for (const std::string& identifier : m_settings.stringArrayForKey(keys::CurrentCalendars)) {
        // A calendar removed while the program runs is left out; the others still answer.
        if (auto calendar = m_es.calendarWithIdentifier(identifier)) calendars.push_back(*calendar);
    }
    // A date missing from the settings becomes the clock's epoch; with both missing, start and end
    // are equal.
    const TimePoint start = m_settings.dateForKey(keys::StartDate).value_or(TimePoint{});
    const TimePoint end = m_settings.dateForKey(keys::EndDate).value_or(TimePoint{});
    // Copied before the predicate takes the list by move, which leaves `calendars` unfit for
    // reading.
    m_fetchedCalendars = calendars;
    EventPredicate predicate = m_es.predicateForEvents(start, end, std::move(calendars));
    predicate.progress = progress;
    predicate.askedOnce = askedOnce;
    return m_es.eventsMatchingPredicate(predicate);
}

}  // namespace dorvane
