#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <string>

#include "platform/TimeAndLocale.h"
#include "platform/TimePoint.h"

// Wall-clock readings of iCalendar times and the moments they stand for.
namespace dorvane::ics {

using Seconds = std::int64_t;

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
long daysFromCivil(int year, unsigned month, unsigned day);

// The wall-clock reading of `t` as seconds since 1970 read as if it were UTC.
Seconds wallSeconds(const icaltimetype& t);

LocalDateTime wallOf(const icaltimetype& t);

// The moment a time stands for: dates and floating times in the user's zone, the others in
// their own zone.
TimePoint momentOf(const icaltimetype& t);

icaltimetype addDays(icaltimetype t, int days);

// The day `t` reads on its own wall clock, as a DATE value.
icaltimetype dateOnly(icaltimetype t);

// The wall-clock reading of `t` as text: "2026-03-10", or "2026-03-10 14:00:00" with a time.
std::string wallText(const icaltimetype& t);

}  // namespace dorvane::ics
