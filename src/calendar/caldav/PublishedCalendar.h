#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "calendar/caldav/Account.h"
#include "calendar/caldav/AccountSync.h"
#include "platform/TimePoint.h"

// Published calendars: one iCalendar document at a web address (a webcal:// subscription, a
// shared .ics link), kept as one ordinary calendar file in the account's folder of the mirror
// root, so the .ics backend and its index cache read it like any other file.
namespace dorvane::caldav {

// What the last fetches of a published calendar left to know, kept beside its copy (never
// its address, which may be its password).
struct FeedState {
    std::string etag;          // of the copy, for If-None-Match
    std::string lastModified;  // of the copy, for If-Modified-Since
    std::string calendarName;  // the document's X-WR-CALNAME, may be empty
    // How often the feed asks to be fetched (REFRESH-INTERVAL, X-PUBLISHED-TTL, Cache-Control
    // max-age), when it says.
    std::optional<std::chrono::seconds> refreshInterval;
    std::optional<TimePoint> fetched;  // when the copy was last found current

    static std::optional<FeedState> readFrom(const std::filesystem::path& accountFolder);
    // Throws std::runtime_error when it cannot be written.
    void writeTo(const std::filesystem::path& accountFolder) const;
};

// The copy of the published calendar `name` under `root`: an ordinary calendar file.
std::filesystem::path feedFile(const std::filesystem::path& root, const std::string& name);

// The least time between two fetches of a feed that asks for nothing shorter.
inline constexpr std::chrono::minutes kLeastRefreshInterval{15};

// How long after a fetch the next one is due: what the feed asks, never less than
// kLeastRefreshInterval.
std::chrono::seconds refreshIntervalOf(const FeedState& state);

// When the next background fetch of the published calendar `account` is due: at once when it
// was never fetched, else a refresh interval after its last attempt. None for a CalDAV account.
std::optional<TimePoint> refreshDue(const Account& account, const std::filesystem::path& root);

// Fetches the published calendar `account` with a conditional GET into its copy under `root`.
// The answer is streamed to a temporary file beside the copy, never held in memory, and replaces
// the copy (atomically) only when it is a whole document that reads as iCalendar; a failed
// fetch keeps the last good copy and removes the temporary file, and the account's status says why
// and when it was fetched. Messages show the address as scheme and host only. Blocks on the
// network; `options` bound and cancel the request as for syncAccount.
AccountSyncResult syncPublished(const Account& account, const std::filesystem::path& root,
                                const SyncOptions& options = {});

// Fetches the published calendar `account` (with `password` when it has a user) once; its
// X-WR-CALNAME, possibly empty. The answer goes to a temporary file under mirrorRoot(), removed
// once read. Throws SyncFailure when the address does not answer with a calendar.
std::string checkPublished(const Account& account, const std::string& password,
                           const SyncOptions& options = {});

// Reads the REFRESH-INTERVAL (else X-PUBLISHED-TTL) of an iCalendar document's own properties,
// as a duration such as PT1H or P1D.
std::optional<std::chrono::seconds> askedRefreshInterval(const std::string& document);

}  // namespace dorvane::caldav
