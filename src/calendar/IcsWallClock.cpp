#include "calendar/IcsWallClock.h"

#include <chrono>

namespace dorvane::ics {

long daysFromCivil(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return static_cast<long>(
        sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}
            .time_since_epoch()
            .count());
}

Seconds wallSeconds(const icaltimetype& t) {
    return Seconds{daysFromCivil(t.year, static_cast<unsigned>(t.month),
                                 static_cast<unsigned>(t.day))} *
               86400 +
           t.hour * 3600 + t.minute * 60 + t.second;
}

LocalDateTime wallOf(const icaltimetype& t) {
    LocalDateTime wall;
    wall.year = t.year;
    wall.month = t.month;
    wall.day = t.day;
    if (!t.is_date) {
        wall.hour = t.hour;
        wall.minute = t.minute;
        wall.second = t.second;
    }
    return wall;
}

TimePoint momentOf(const icaltimetype& t) {
    if (t.is_date || t.zone == nullptr) return fromLocal(wallOf(t));
    return TimePoint{std::chrono::seconds{icaltime_as_timet_with_zone(t, t.zone)}};
}

icaltimetype addDays(icaltimetype t, int days) {
    icaltime_adjust(&t, days, 0, 0, 0);
    return t;
}

}  // namespace dorvane::ics
