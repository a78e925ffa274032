#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/TimeAndLocale.h"
#include "platform/TimePoint.h"

namespace dorvane {

// "2026-12-17T09:30:00.000Z": UTC, milliseconds always written.
std::string formatIsoDateTime(TimePoint moment);

// "2026-12-17T10:30:00+01:00": the wall clock of the user's zone with that zone's offset at
// `moment`, to the second; `offsets` is the user's zone, kept by the caller for a run of moments.
std::string formatOffsetDateTime(TimePoint moment, ZoneOffsets& offsets);

// "2026-12-17": the day of `wall`.
std::string formatIsoDate(const LocalDateTime& wall);

// Reads "YYYY-MM-DDTHH:MM:SS[.fff][Z|±HH:MM]" (a year of five digits too, as written for the
// year 10000); none for any other text.
std::optional<TimePoint> parseIsoDateTime(std::string_view text);

}  // namespace dorvane
