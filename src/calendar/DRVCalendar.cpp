/*
 * Copies a listed calendar's texts into a table row of its own, whose tick starts off and flips on
 * each swap.
 */
#include "calendar/DRVCalendar.h"

namespace dorvane {

DRVCalendar::DRVCalendar(const StoreCalendar& calendar)
    : m_title(calendar.title),
      m_calID(calendar.calendarIdentifier),
      m_kind(calendar.kind),
      m_origin(calendar.origin) {}

void DRVCalendar::swapBoxStatus() { m_box = m_box == 1 ? 0 : 1; }

}  // namespace dorvane
