#pragma once

#include <memory>
#include <string>

#include "calendar/CalendarStore.h"
#include "calendar/desktop/DesktopStoreModule.h"

namespace dorvane {

// The desktop's calendar store lives in a module of its own (dorvane-desktop-store.so, see
// SharedModule), loaded the first time it is wanted: libecal and the many libraries it brings
// take longer to load than a short list takes to make.
//
// The store, connected, or none with why it cannot be used in `absence`: the module is missing
// or broken, no session bus, the store's service neither running nor startable, or the bus or
// the service not answering in time.
std::unique_ptr<CalendarStore> openDesktopStore(DesktopStoreAbsence& absence);

}  // namespace dorvane
