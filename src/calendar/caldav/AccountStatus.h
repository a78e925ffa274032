#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calendar/caldav/Account.h"
#include "calendar/caldav/SyncFailure.h"
#include "platform/TimePoint.h"

// Where the local copies of CalDAV accounts live and how their last sync went: what listing
// calendars needs, without the network.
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
    // Keeps the status in `accountFolder`, written atomically.
    void writeTo(const std::filesystem::path& accountFolder) const;
    // "work: cannot connect to https://…; last synced 2026-12-17 10:30" for a failed account.
    std::string failureLine(const std::string& accountName) const;
};

// A failure line (AccountStatus::failureLine) for each of `accounts` whose last sync under
// `root` failed, in the order of the accounts.
std::vector<std::string> failedSyncLines(const std::vector<Account>& accounts,
                                         const std::filesystem::path& root);

// `moment` in the user's time zone to the minute, the one form sync times are shown in:
// "2026-12-17 10:30".
std::string localMinuteText(TimePoint moment);

// The folder of `account`'s mirrors under `root`.
std::filesystem::path accountFolder(const std::filesystem::path& root, const std::string& name);

}  // namespace dorvane::caldav
