#pragma once

#include <chrono>

namespace dorvane {

// An absolute instant with millisecond precision, in UTC.
using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

// The difference of two instants in seconds, as a real number that keeps its fraction.
inline double secondsBetween(TimePoint from, TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace dorvane
