#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/TimePoint.h"

namespace dorvane {

// "2026-12-17T09:30:00.000Z": UTC, milliseconds always written.
std::string formatIsoDateTime(TimePoint moment);

// Reads "YYYY-MM-DDTHH:MM:SS[.fff][Z|±HH:MM]" (a year of five digits too, as written for the
// year 10000); none for any other text.
std::optional<TimePoint> parseIsoDateTime(std::string_view text);

}  // namespace dorvane
