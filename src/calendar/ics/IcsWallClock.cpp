#include "calendar/ics/IcsWallClock.h"

#include <chrono>
#include <cstdio>

#include "calendar/ics/IcsZoneCoverage.h"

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

namespace {

// The offset from UTC of `zone`, in seconds, at the instant `utc` (seconds since 1970).
int offsetAt(icaltimezone* zone, Seconds utc) {
    using namespace std::chrono;
    const sys_seconds instant{seconds{utc}};
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{instant - day};
    icaltimetype t = icaltime_null_time();
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<int>(time.hours().count());
    t.minute = static_cast<int>(time.minutes().count());
    t.second = static_cast<int>(time.seconds().count());
    return icaltimezone_get_utc_offset_of_utc_time(zoneHolding(zone, utc), &t, nullptr);
}

}  // namespace

// libical reads a wall-clock time that happens twice as the second of the two and moves one
// that a change of clocks skips backwards; iCalendar means the first of the two, and the
// skipped time read with the offset from before the gap. The offsets a day before and a day
// after tell whether the zone changes near the time; each gives a reading that is valid when
// the zone has that offset at it.
TimePoint momentOf(const icaltimetype& t) {
    if (t.is_date || t.zone == nullptr) return fromLocal(wallOf(t));
    auto* zone = const_cast<icaltimezone*>(t.zone);
    const Seconds wall = wallSeconds(t);
    const int before = offsetAt(zone, wall - 86400);
    const int after = offsetAt(zone, wall + 86400);
    Seconds utc = wall - before;
    if (before != after) {
        const bool beforeHolds = offsetAt(zone, wall - before) == before;
        const bool afterHolds = offsetAt(zone, wall - after) == after;
        if (afterHolds && (!beforeHolds || wall - after < utc)) utc = wall - after;
    }
    return TimePoint{std::chrono::seconds{utc}};
}

std::string wallText(const icaltimetype& t) {
    char text[48];
    if (t.is_date)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
    return text;
}

icaltimetype dateOnly(icaltimetype t) {
    t.is_date = 1;
    t.zone = nullptr;
    t.hour = t.minute = t.second = 0;
    return t;
}

icaltimetype addDays(icaltimetype t, int days) {
    icaltime_adjust(&t, days, 0, 0, 0);
    return t;
}

}  // namespace dorvane::ics
