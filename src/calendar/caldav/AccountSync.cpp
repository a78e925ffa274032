#include "calendar/caldav/AccountSync.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "calendar/caldav/Discovery.h"
#include "calendar/caldav/PasswordSource.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/IsoDateTime.h"

namespace dorvane::caldav {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* statusFileName = ".account-status.json";

void writeStatus(const fs::path& folder, const AccountStatus& status) {
    json data = json::object();
    if (status.lastSuccess) data["lastSuccess"] = formatIsoDateTime(*status.lastSuccess);
    if (status.lastAttempt) data["lastAttempt"] = formatIsoDateTime(*status.lastAttempt);
    if (!status.lastFailure.empty()) {
        data["lastFailure"] = status.lastFailure;
        data["lastFailureKind"] =
            static_cast<int>(status.lastFailureKind.value_or(FailureKind::Other));
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    writeFileAtomically(folder / statusFileName,
                        data.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
}

std::unique_ptr<HttpClient> clientFor(const Account& account, const WebAddress& address,
                                      std::string password) {
    std::optional<fs::path> caFile;
    if (!account.caFile.empty()) {
        if (!std::ifstream(account.caFile)) {
            throw SyncFailure(FailureKind::CertificateNotTrusted,
                              "the CA file " + account.caFile + " cannot be read");
        }
        caFile = fs::path(account.caFile);
    }
    auto client = std::make_unique<HttpClient>(
        address, HttpClient::Credentials{account.user, password}, caFile);
    wipe(password);
    return client;
}

std::string minuteText(TimePoint moment) {
    const std::string iso = formatIsoDateTime(moment);  // 2026-12-17T09:30:00.000Z
    return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

}  // namespace

fs::path mirrorRoot() { return xdgBaseFolder("XDG_CACHE_HOME", ".cache") / "dorvane" / "caldav"; }

fs::path accountFolder(const fs::path& root, const std::string& name) { return root / name; }

AccountStatus AccountStatus::readFrom(const fs::path& folder) {
    AccountStatus status;
    std::ifstream in(folder / statusFileName, std::ios::binary);
    if (!in) return status;
    std::ostringstream text;
    text << in.rdbuf();
    const json data = json::parse(text.str(), nullptr, false);
    if (!data.is_object()) return status;
    auto moment = [&](const char* key) -> std::optional<TimePoint> {
        auto it = data.find(key);
        if (it == data.end() || !it->is_string()) return std::nullopt;
        return parseIsoDateTime(it->get<std::string>());
    };
    status.lastSuccess = moment("lastSuccess");
    status.lastAttempt = moment("lastAttempt");
    if (auto it = data.find("lastFailure"); it != data.end() && it->is_string()) {
        status.lastFailure = it->get<std::string>();
        auto kind = data.find("lastFailureKind");
        if (kind != data.end() && kind->is_number_integer()) {
            const int value = kind->get<int>();
            if (value >= 0 && value <= static_cast<int>(FailureKind::Other)) {
                status.lastFailureKind = static_cast<FailureKind>(value);
            }
        }
    }
    return status;
}

std::string AccountStatus::failureLine(const std::string& accountName) const {
    if (lastFailure.empty()) return {};
    return accountName + ": " + lastFailure + "; " +
           (lastSuccess ? "last synced " + minuteText(*lastSuccess) : "never synced");
}

std::vector<std::string> failedSyncLines(const std::vector<Account>& accounts,
                                         const fs::path& root) {
    std::vector<std::string> lines;
    for (const Account& account : accounts) {
        const AccountStatus status = AccountStatus::readFrom(accountFolder(root, account.name));
        if (!status.lastFailure.empty()) lines.push_back(status.failureLine(account.name));
    }
    return lines;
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
                              const SyncProgress& progress, ChangeListing listing) {
    AccountSyncResult result;
    const fs::path folder = accountFolder(root, account.name);
    AccountStatus status = AccountStatus::readFrom(folder);
    status.lastAttempt = clock::now();
    std::unique_ptr<HttpClient> client;
    try {
        std::string problem;
        const auto address = accountAddress(account, problem);
        if (!address) throw SyncFailure(FailureKind::Other, problem);
        client = clientFor(account, *address, passwordFor(account));
        DavSession session(*client);
        const DiscoveredAccount discovered = discoverCalendars(session, *address);
        std::set<fs::path> kept;
        int index = 0;
        for (const RemoteCalendar& calendar : discovered.calendars) {
            if (progress) {
                progress(calendar.displayName, index++,
                         static_cast<int>(discovered.calendars.size()));
            }
            const fs::path calendarFolder =
                folder / CalendarMirror::folderNameFor(calendar.address.path);
            CalendarMirror mirror(calendarFolder);
            const SyncCounts counts = syncCalendar(session, calendar, mirror, listing);
            result.counts.fetched += counts.fetched;
            result.counts.removed += counts.removed;
            kept.insert(calendarFolder);
        }
        // Calendars gone from the server leave the mirror; only our own folders are touched.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.is_directory() && !kept.contains(entry.path()) &&
                fs::exists(entry.path() / CalendarMirror::stateFileName)) {
                fs::remove_all(entry.path(), ec);
            }
        }
        result.calendars = static_cast<int>(discovered.calendars.size());
        result.succeeded = true;
        status.lastSuccess = status.lastAttempt;
        status.lastFailure.clear();
        status.lastFailureKind.reset();
    } catch (const SyncFailure& failure) {
        result.failure = failure.what();
        result.failureKind = failure.kind();
    } catch (const std::exception& failure) {
        result.failure = failure.what();
        result.failureKind = FailureKind::Other;
    }
    if (!result.succeeded) {
        status.lastFailure = result.failure;
        status.lastFailureKind = result.failureKind;
    }
    if (client) result.totals = client->totals();
    writeStatus(folder, status);
    return result;
}

}  // namespace dorvane::caldav
