#include "app/cli/Display.h"

#include <cstdlib>

namespace dorvane::cli {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool displayAvailable() {
    return isSet("QT_QPA_PLATFORM") || isSet("WAYLAND_DISPLAY") || isSet("DISPLAY");
}

std::string noDisplayMessage() {
    return "dorvane: no display to open the window on; `dorvane list` prints the list without one "
           "(see dorvane --help)\n";
}

}  // namespace dorvane::cli
