#include "calendar/caldav/CalDavModule.h"

#include "platform/SharedModule.h"

namespace dorvane::caldav {

const CalDavStoreFunctions* calDavStoreFunctions(std::string& error) {
    return moduleFunctions<CalDavStoreFunctions>(kCalDavModule, kCalDavStoreEntry, error);
}

}  // namespace dorvane::caldav
