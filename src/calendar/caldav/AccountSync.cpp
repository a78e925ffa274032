#include "calendar/caldav/AccountSync.h"

#include <fstream>
#include <set>

#include "calendar/caldav/Discovery.h"
#include "calendar/caldav/PasswordSource.h"
#include "calendar/caldav/PublishedCalendar.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

namespace dorvane::caldav {

namespace fs = std::filesystem;

std::unique_ptr<HttpClient> clientFor(const Account& account, const WebAddress& address,
                                      std::string password, const SyncOptions& options) {
    std::optional<fs::path> caFile;
    if (!account.caFile.empty()) {
        if (!std::ifstream(account.caFile)) {
            throw SyncFailure(FailureKind::CertificateNotTrusted,
                              "the CA file " + account.caFile + " cannot be read");
        }
        caFile = fs::path(account.caFile);
    }
    auto client = std::make_unique<HttpClient>(
        address, HttpClient::Credentials{account.user, password}, caFile,
        HttpClientOptions{options.requestDeadline, options.cancellation, account.allowHttp,
                          options.largestBody});
    wipe(password);
    return client;
}

namespace {

// Calendars without a display name are titled by the account's name and a number, in the
// server's order.
void nameUntitled(std::vector<RemoteCalendar>& calendars, const std::string& accountName) {
    int number = 0;
    for (RemoteCalendar& calendar : calendars) {
        if (calendar.displayName.empty()) {
            calendar.displayName = accountName + " " + std::to_string(++number);
        }
    }
}

}  // namespace

AccountCheck checkAnyAccount(const Account& account, const std::string& password) {
    if (account.kind == AccountKind::Web) {
        return {AccountKind::Web, 1, checkPublished(account, password)};
    }
    try {
        return {AccountKind::CalDav, checkAccount(account, password), {}};
    } catch (const SyncFailure& notCalDav) {
        // Nothing to ask again where the server could not be reached or trusted.
        if (notCalDav.kind() == FailureKind::CannotConnect ||
            notCalDav.kind() == FailureKind::CertificateNotTrusted) {
            throw;
        }
        Account published = account;
        published.kind = AccountKind::Web;
        try {
            return {AccountKind::Web, 1, checkPublished(published, password)};
        } catch (const SyncFailure&) {
            throw notCalDav;
        }
    }
}

int checkAccount(const Account& account, const std::string& password) {
    std::string problem;
    const auto address = accountAddress(account, problem);
    if (!address) throw SyncFailure(FailureKind::Other, problem);
    auto client = clientFor(account, *address, password);
    DavSession session(*client);
    return static_cast<int>(discoverCalendars(session, *address).calendars.size());
}

AccountSyncResult syncAccount(const Account& account, const fs::path& root,
                              const SyncProgress& progress, const SyncOptions& options) {
    if (account.kind == AccountKind::Web) return syncPublished(account, root, options);
    AccountSyncResult result;
    const fs::path folder = accountFolder(root, account.name);
    AccountStatus status = AccountStatus::readFrom(folder);
    status.lastAttempt = clock::now();
    std::unique_ptr<HttpClient> client;
    try {
        std::string problem;
        const auto address = accountAddress(account, problem);
        if (!address) throw SyncFailure(FailureKind::Other, problem);
        client = clientFor(account, *address, passwordFor(account), options);
        DavSession session(*client);
        DiscoveredAccount discovered = discoverCalendars(session, *address);
        nameUntitled(discovered.calendars, account.name);
        std::set<fs::path> kept;
        std::vector<std::string> unencrypted;
        int index = 0;
        for (const RemoteCalendar& calendar : discovered.calendars) {
            // The password and the events of an https account never cross the network readable.
            if (address->scheme == "https" && calendar.address.scheme != "https") {
                unencrypted.push_back(calendar.address.text());
                continue;
            }
            if (progress) {
                progress(calendar.displayName, index++,
                         static_cast<int>(discovered.calendars.size()));
            }
            const fs::path calendarFolder =
                folder / CalendarMirror::folderNameFor(calendar.address.path);
            CalendarMirror mirror(calendarFolder);
            const SyncCounts counts = syncCalendar(session, calendar, mirror, options.listing);
            result.counts.fetched += counts.fetched;
            result.counts.removed += counts.removed;
            kept.insert(calendarFolder);
        }
        // Calendars gone from the server leave the mirror; only our own folders are touched.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.is_directory() && !entry.is_symlink() && !kept.contains(entry.path()) &&
                (fs::exists(entry.path() / CalendarMirror::pointerFileName) ||
                 fs::exists(entry.path() / CalendarMirror::stateFileName))) {
                fs::remove_all(entry.path(), ec);
            }
        }
        result.calendars = static_cast<int>(kept.size());
        if (!unencrypted.empty()) {
            std::string names;
            for (const std::string& name : unencrypted) names += (names.empty() ? "" : ", ") + name;
            throw SyncFailure(FailureKind::Other,
                              "not fetched, because the https account offers them over plain "
                              "http: " +
                                  names);
        }
        result.succeeded = true;
    } catch (const SyncFailure& failure) {
        result.failure = failure.what();
        result.failureKind = failure.kind();
    } catch (const std::exception& failure) {
        result.failure = failure.what();
        result.failureKind = FailureKind::Other;
    }
    recordSyncOutcome(result, status, client.get(), options, folder);
    return result;
}

void recordSyncOutcome(AccountSyncResult& result, AccountStatus& status, const HttpClient* client,
                       const SyncOptions& options, const fs::path& folder) {
    if (result.succeeded) {
        status.lastSuccess = status.lastAttempt;
        status.lastFailure.clear();
        status.lastFailureKind.reset();
    } else {
        status.lastFailure = result.failure;
        status.lastFailureKind = result.failureKind;
    }
    if (client) result.totals = client->totals();
    result.cancelled = options.cancellation && options.cancellation->cancelled();
    if (!result.cancelled) status.writeTo(folder);
}

}  // namespace dorvane::caldav
