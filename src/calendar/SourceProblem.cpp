#include "calendar/CalendarStore.h"

namespace dorvane {

std::string SourceProblem::describe() const {
    if (line > 0) return path + ":" + std::to_string(line) + ": " + message;
    return path + ": " + message;
}

}  // namespace dorvane
