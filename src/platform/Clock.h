#pragma once

#include <optional>

#include "platform/TimePoint.h"

namespace dorvane::clock {

// The current moment; the one place the program asks for "now".
TimePoint now();

// Pins "now" to a fixed moment (tests), or releases it with std::nullopt.
void pinNow(std::optional<TimePoint> moment);

}  // namespace dorvane::clock
