#pragma once

#include <memory>
#include <string>

#include "calendar/CalendarStore.h"

namespace dorvane {

// The desktop's calendar store lives in a module of its own (dorvane-desktop-store.so), loaded
// the first time it is wanted: its libraries (libecal and the many it brings) take longer to load
// than a short list takes to make, so a run that leaves the store out never loads them.
//
// The store, connected, or none with the reason it cannot be used in `unavailable`: the module
// is missing or broken, no session bus, the store's service neither running nor startable.
std::unique_ptr<CalendarStore> openDesktopStore(std::string& unavailable);

}  // namespace dorvane
