#include "calendar/DRVFinalEvent.h"

#include <utility>

namespace dorvane {

DRVFinalEvent::DRVFinalEvent(TimePoint occurrenceDate)
    : m_evDate(occurrenceDate), m_weekday(m_df.fetchWeekdayInteger(occurrenceDate)) {}

DRVFinalEvent& DRVFinalEvent::generateFinalEventWithDictionary(const DRVFinalEventFields& fields) {
    m_allDay = fields.allDay ? 1 : 0;
    m_evTitle = fields.title;
    m_evLocation = fields.location;
    if (m_allDay == 1) {
        m_evStart = m_evDate;
        m_evEnd = m_evDate;
    } else {
        m_evStart = fields.start;
        m_evEnd = fields.end;
    }
    m_trackingDate = m_df.getTrackingDate(m_evDate);
    return *this;
}

void DRVFinalEvent::assignEventDisplayString(StyledText line) {
    m_evDisplayString = std::move(line);
}

}  // namespace dorvane
