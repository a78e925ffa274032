#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/caldav/Account.h"
#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/CalendarSync.h"
#include "calendar/caldav/HttpClient.h"
#include "calendar/caldav/SyncFailure.h"
#include "platform/TimePoint.h"

namespace dorvane::caldav {

struct AccountSyncResult {
    bool succeeded = false;
    std::string failure;  // what failed, for the user
    std::optional<FailureKind> failureKind;
    int calendars = 0;
    SyncCounts counts;
    TransferTotals totals;
};

// Progress: called with the name of each calendar as its sync starts.
using SyncProgress = std::function<void(const std::string& calendarName, int index, int count)>;

// Brings the mirrors of `account` under `root` up to date with its server (discovery, then each
// calendar); mirrors of calendars gone from the server are removed. On a failure the mirrors
// are left as they were and the status says why. Blocks on the network: never on the GUI thread.
AccountSyncResult syncAccount(const Account& account, const std::filesystem::path& root,
                              const SyncProgress& progress = {},
                              ChangeListing listing = ChangeListing::PreferSyncCollection);

// Checks that `account` (with `password`) leads to a CalDAV server; the number of event
// calendars found. Throws SyncFailure saying what failed.
int checkAccount(const Account& account, const std::string& password);

}  // namespace dorvane::caldav
