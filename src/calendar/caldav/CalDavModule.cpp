#include "calendar/caldav/CalDavModule.h"

#include <system_error>

#include "platform/SharedModule.h"

namespace dorvane::caldav {

const CalDavStoreFunctions* calDavStoreFunctionsFor(const std::filesystem::path& accountsFile,
                                                    std::string& error) {
    // A file that cannot even be looked at is left to the module, which says why.
    std::error_code unknown;
    if (!std::filesystem::exists(accountsFile, unknown) && !unknown) return nullptr;
    return moduleFunctions<CalDavStoreFunctions>(kCalDavModule, kCalDavStoreEntry, error);
}

}  // namespace dorvane::caldav
