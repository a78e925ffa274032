#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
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
    bool cancelled = false;  // stopped by its caller; the account's status is left as it was
    std::string failure;     // what failed, for the user
    std::optional<FailureKind> failureKind;
    int calendars = 0;
    SyncCounts counts;
    TransferTotals totals;
};

// Progress: called with the name of each calendar as its sync starts.
using SyncProgress = std::function<void(const std::string& calendarName, int index, int count)>;

struct SyncOptions {
    // The longest any one request may take.
    std::chrono::milliseconds requestDeadline = kDefaultRequestDeadline;
    // Set from another thread to stop the sync; each calendar keeps its last complete state.
    std::shared_ptr<const Cancellation> cancellation;
    ChangeListing listing = ChangeListing::PreferSyncCollection;
    // The largest body of one answer taken.
    std::uint64_t largestBody = kLargestBody;
};

// Brings the mirrors of `account` under `root` up to date with its server (discovery, then each
// calendar); mirrors of calendars gone from the server are removed. Each calendar's mirror
// changes all at once or not at all. On a failure the status says why; calendars an https
// account offers over plain http are refused and named. A published calendar is fetched
// instead (syncPublished). Blocks on the network: never on the GUI thread.
AccountSyncResult syncAccount(const Account& account, const std::filesystem::path& root,
                              const SyncProgress& progress = {}, const SyncOptions& options = {});

// Checks that `account` (with `password`) leads to a CalDAV server; the number of event
// calendars found. Throws SyncFailure saying what failed.
int checkAccount(const Account& account, const std::string& password);

// What is at an account's address, found by asking.
struct AccountCheck {
    AccountKind kind = AccountKind::CalDav;
    int calendars = 0;         // the event calendars of a CalDAV server; 1 for a published one
    std::string calendarName;  // a published calendar's own name (X-WR-CALNAME), may be empty
};

// Tells a CalDAV server from a published calendar by asking: a CalDAV server answers PROPFIND
// with calendars, a published calendar answers GET with iCalendar text. An account already of
// kind Web (a webcal address) is only fetched. Throws SyncFailure saying what failed, the
// CalDAV failure when the address is neither.
AccountCheck checkAnyAccount(const Account& account, const std::string& password);

// A client for `account`'s server at `address`, sending `password` (wiped here) to that origin
// only; throws SyncFailure when the account's CA file cannot be read.
std::unique_ptr<HttpClient> clientFor(const Account& account, const WebAddress& address,
                                      std::string password, const SyncOptions& options = {});

// Ends a sync attempt of the account whose mirror folder is `folder`: its success or the failure
// in `result` goes into `status`, the client's transfer totals (when a client was made) into
// `result`, and the status is written unless the sync was cancelled, which leaves the last
// status as it was.
void recordSyncOutcome(AccountSyncResult& result, AccountStatus& status, const HttpClient* client,
                       const SyncOptions& options, const std::filesystem::path& folder);

}  // namespace dorvane::caldav
