#include "calendar/ListRange.h"

#include <chrono>

#include "platform/TimeAndLocale.h"

namespace dorvane {

std::optional<std::string> listRangeProblem(TimePoint start, TimePoint end) {
    if (end <= start) return std::nullopt;
    const LocalDateTime lastMoment = toLocal(end - std::chrono::milliseconds(1));
    if (lastMoment.year > kLastListedYear) {
        return "the range ends after 31 December " + std::to_string(kLastListedYear) +
               ", the last day a calendar can hold";
    }
    return std::nullopt;
}

}  // namespace dorvane
