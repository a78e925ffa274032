#pragma once

#include <optional>
#include <string>

#include "platform/TimePoint.h"

namespace dorvane {

// The last year a list may reach: iCalendar writes years in four digits, so no calendar holds
// a date past 9999, and moments past it are outside what the calendar store reads.
inline constexpr int kLastListedYear = 9999;

// What is wrong with listing [start, end), or none: a range whose last day (the day before
// `end`, in the user's zone) lies past 31 December 9999 cannot be listed.
std::optional<std::string> listRangeProblem(TimePoint start, TimePoint end);

}  // namespace dorvane
