#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "calendar/CalendarStore.h"

// What the CalDAV module offers the program that loads it (see SharedModule): the local copies of
// the accounts as a calendar store. The module also holds the network side (discovery, sync,
// passwords) and the account commands. Module and program are built together, so C++ types may
// cross.
namespace dorvane::caldav {

inline constexpr const char* kCalDavModule = "dorvane-caldav.so";
inline constexpr const char* kCalDavStoreEntry = "dorvane_caldav_store";

struct CalDavStoreFunctions {
    // A new store of the calendars the accounts of `accountsFile` keep, owned by the caller, or
    // null when it names none; a file that cannot be read adds a notice.
    CalendarStore* (*open)(const std::filesystem::path& accountsFile,
                           std::vector<std::string>& notices);
    // One line for each account of `accountsFile` whose last sync failed.
    std::vector<std::string> (*failedSyncLines)(const std::filesystem::path& accountsFile);
};

// The module's functions for the accounts file `accountsFile`: null when there is no such file
// (nothing to read, and the module is not loaded), or when the module cannot be loaded (why in
// `error`).
const CalDavStoreFunctions* calDavStoreFunctionsFor(const std::filesystem::path& accountsFile,
                                                    std::string& error);

}  // namespace dorvane::caldav
