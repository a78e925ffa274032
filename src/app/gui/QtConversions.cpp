/*
 * Carries moments between the two types as milliseconds since the epoch, so a date-time's own zone
 * never shifts the moment.
 */
#include "app/gui/QtConversions.h"

namespace dorvane::qt {

QDateTime toQDateTime(TimePoint moment) {
    return QDateTime::fromMSecsSinceEpoch(moment.time_since_epoch().count());
}

TimePoint toTimePoint(const QDateTime& dateTime) {
    return TimePoint(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

}  // namespace dorvane::qt
