/*
 * now() gives the system clock's time cut to milliseconds, unless pinNow() has stored a moment to
 * return instead.
 */
#include "platform/Clock.h"

namespace dorvane::clock {
namespace {
std::optional<TimePoint> pinnedMoment;
}

TimePoint now() {
    if (pinnedMoment) return *pinnedMoment;
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

void pinNow(std::optional<TimePoint> moment) { pinnedMoment = moment; }

}  // namespace dorvane::clock
