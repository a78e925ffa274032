#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/caldav/Account.h"
#include "calendar/caldav/CalendarSync.h"
#include "calendar/caldav/HttpClient.h"
#include "calendar/caldav/SyncFailure.h"
#include "platform/TimePoint.h"

namespace dorvane::caldav {

// $XDG_CACHE_HOME/dorvane/caldav (else ~/.cache/dorvane/caldav): one folder per account, one
// mirror folder per calendar inside.
std::filesystem::path mirrorRoot();

// How the last sync of an account went, kept beside its mirrors.
struct AccountStatus {
    std::optional<TimePoint> lastSuccess;
    std::optional<TimePoint> lastAttempt;
    std::string lastFailure;  // empty when the last attempt succeeded
    std::optional<FailureKind> lastFailureKind;

    static AccountStatus readFrom(const std::filesystem::path& accountFolder);
    // "work: cannot connect to https://…; last synced 2026-12-17 09:30" for a failed account.
    std::string failureLine(const std::string& accountName) const;
};

// A failure line (AccountStatus::failureLine) for each of `accounts` whose last sync under
// `root` failed, in the order of the accounts.
std::vector<std::string> failedSyncLines(const std::vector<Account>& accounts,
                                         const std::filesystem::path& root);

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

// The folder of `account`'s mirrors under `root`.
std::filesystem::path accountFolder(const std::filesystem::path& root, const std::string& name);

}  // namespace dorvane::caldav
