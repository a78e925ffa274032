#include "app/cli/Display.h"

#include "platform/Environment.h"

namespace dorvane::cli {

bool displayAvailable() {
    return !environmentValue("QT_QPA_PLATFORM").empty() ||
           !environmentValue("WAYLAND_DISPLAY").empty() || !environmentValue("DISPLAY").empty();
}

std::string noDisplayMessage() {
    return "dorvane: no display to open the window on; `dorvane list` prints the list without one "
           "(see dorvane --help)\n";
}

}  // namespace dorvane::cli
