#include "calendar/caldav/AccountStatus.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/IsoDateTime.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::caldav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* statusFileName = ".account-status.json";

}  // namespace

std::string localMinuteText(TimePoint moment) {
    const LocalDateTime local = toLocal(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day,
                  local.hour, local.minute);
    return text;
}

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
           (lastSuccess ? "last synced " + localMinuteText(*lastSuccess) : "never synced");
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

void AccountStatus::writeTo(const fs::path& folder) const {
    json data = json::object();
    if (lastSuccess) data["lastSuccess"] = formatIsoDateTime(*lastSuccess);
    if (lastAttempt) data["lastAttempt"] = formatIsoDateTime(*lastAttempt);
    if (!lastFailure.empty()) {
        data["lastFailure"] = lastFailure;
        data["lastFailureKind"] = static_cast<int>(lastFailureKind.value_or(FailureKind::Other));
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    writeFileAtomically(folder / statusFileName,
                        data.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
}

}  // namespace dorvane::caldav
