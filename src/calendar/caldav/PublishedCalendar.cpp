#include "calendar/caldav/PublishedCalendar.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/DavSession.h"
#include "calendar/caldav/PasswordSource.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/IsoDateTime.h"

namespace dorvane::caldav {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* feedStateFileName = ".feed-state.json";
constexpr const char* feedFileName = "calendar.ics";
// Where the answer of a published calendar's check goes, in the mirror's root folder.
constexpr const char* checkedFileName = "checked-feed.ics";
// A feed asking to be left alone for longer still gets looked at weekly.
constexpr std::chrono::seconds longestRefreshInterval{std::chrono::hours(24 * 7)};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An iCalendar duration of weeks, days, hours, minutes and seconds ("P1W", "PT1H30M").
std::optional<std::chrono::seconds> parseDuration(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.size() < 3 || text.front() != 'P') return std::nullopt;
    long long total = 0;
    bool inTime = false, any = false;
    long long number = -1;
    for (char c : text.substr(1)) {
        if (c >= '0' && c <= '9') {
            number = (number < 0 ? 0 : number) * 10 + (c - '0');
            if (number > 100000000) return std::nullopt;
            continue;
        }
        if (c == 'T' && number < 0 && !inTime) {
            inTime = true;
            continue;
        }
        if (number < 0) return std::nullopt;
        long long unit = 0;
        if (!inTime && c == 'W')
            unit = 7 * 86400;
        else if (!inTime && c == 'D')
            unit = 86400;
        else if (inTime && c == 'H')
            unit = 3600;
        else if (inTime && c == 'M')
            unit = 60;
        else if (inTime && c == 'S')
            unit = 1;
        else
            return std::nullopt;
        total += number * unit;
        number = -1;
        any = true;
    }
    if (!any || number >= 0) return std::nullopt;
    return std::chrono::seconds(total);
}

// The value of the calendar's own property `name` (parameters ignored), read from the lines
// before its first component.
std::optional<std::string> calendarProperty(std::istream& lines, std::string_view name) {
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string upper = [&] {
            std::string result = line;
            std::transform(result.begin(), result.end(), result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return result;
        }();
        if (upper.starts_with("BEGIN:") && upper != "BEGIN:VCALENDAR") break;
        if (!upper.starts_with(name)) continue;
        const char next = upper.size() > name.size() ? upper[name.size()] : '\0';
        if (next != ':' && next != ';') continue;
        const auto colon = line.find(':', name.size());
        if (colon == std::string::npos) continue;
        return line.substr(colon + 1);
    }
    return std::nullopt;
}

std::optional<std::string> calendarProperty(const fs::path& document, std::string_view name) {
    std::ifstream lines(document, std::ios::binary);
    return calendarProperty(lines, name);
}

// max-age of a Cache-Control header, when it has one.
std::optional<std::chrono::seconds> maxAge(const std::string& cacheControl) {
    const std::string text = lowered(cacheControl);
    const auto at = text.find("max-age=");
    if (at == std::string::npos) return std::nullopt;
    long long seconds = 0;
    bool digits = false;
    for (std::size_t i = at + 8;
         i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        seconds = std::min<long long>(seconds * 10 + (text[i] - '0'), 100000000);
        digits = true;
    }
    if (!digits) return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::string headerOf(const HttpResponse& response, const std::string& name) {
    const auto it = response.headers.find(name);
    return it == response.headers.end() ? std::string() : it->second;
}

// The first `length` bytes of `file` (fewer when it is shorter).
std::string startOf(const fs::path& file, std::size_t length) {
    std::ifstream in(file, std::ios::binary);
    std::string start(length, '\0');
    in.read(start.data(), static_cast<std::streamsize>(length));
    start.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return start;
}

// Whether an answer, its body in `body`, holds a calendar: served as text/calendar, or
// iCalendar text under another type (many servers send .ics files as text/plain or
// application/octet-stream).
bool holdsCalendar(const HttpResponse& response, const fs::path& body) {
    if (lowered(headerOf(response, "content-type")).starts_with("text/calendar")) return true;
    const std::string start = startOf(body, 1024);
    std::string_view text = start;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return lowered(std::string(text.substr(0, 15))) == "begin:vcalendar";
}

// The last line of `file` that is not blank, or empty when it has none in its last 64 KiB.
std::string lastLineOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    const std::streamoff length = std::min<std::streamoff>(size, 64 * 1024);
    std::string tail(static_cast<std::size_t>(length), '\0');
    in.seekg(size - length);
    in.read(tail.data(), length);
    std::string_view text = tail;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    const auto lastLine = text.rfind('\n');
    return std::string(lastLine == std::string_view::npos ? text : text.substr(lastLine + 1));
}

// Why the document in `file` is no whole calendar, or empty: it must read as iCalendar and end
// with the end of its calendar (a cut transfer does not). Read as a calendar file is read, so
// a large one costs what listing it costs.
std::string incompleteness(const fs::path& file) {
    if (lowered(lastLineOf(file)) != "end:vcalendar" || !IcsCalendarFile::read(file)->readable())
        return "the answer is not a whole iCalendar document";
    return {};
}

SyncFailure statusFailure(const Account& account, long status) {
    const std::string where = shownAddress(account);
    if (status == 401 || status == 403) {
        return SyncFailure(
            FailureKind::Unauthorized,
            (account.user.empty()
                 ? where + " asks for a login (" + std::to_string(status) +
                       "); add the account with --user and a password source"
                 : "wrong user name or password (" + std::to_string(status) + ") for " + where));
    }
    if (status == 404 || status == 410) {
        return SyncFailure(FailureKind::NotCalDav, where + " has no calendar (" +
                                                       std::to_string(status) +
                                                       "): it may no longer be published");
    }
    return SyncFailure(FailureKind::NotCalDav,
                       where + " answered with status " + std::to_string(status));
}

// GETs `address`; the body of the answer goes to the file `body`, never into memory.
HttpResponse fetch(const Account& account, HttpClient& client, const WebAddress& address,
                   const fs::path& body, std::vector<std::string> headers = {}) {
    try {
        HttpRequest request;
        request.method = HttpRequest::Method::Get;
        request.address = address;
        request.bodyFile = body;
        request.headers = std::move(headers);
        return client.send(request);
    } catch (const TransferError& error) {
        const SyncFailure failure = failureOf(error, address);
        throw SyncFailure(failure.kind(), shownFor(account, failure.what()));
    }
}

std::unique_ptr<HttpClient> publishedClient(const Account& account, const WebAddress& address,
                                            std::string password, const SyncOptions& options = {}) {
    return clientFor(account, address, account.user.empty() ? std::string() : std::move(password),
                     options);
}

}  // namespace

fs::path feedFile(const fs::path& root, const std::string& name) {
    return accountFolder(root, name) / feedFileName;
}

std::optional<FeedState> FeedState::readFrom(const fs::path& folder) {
    std::ifstream in(folder / feedStateFileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const json data = json::parse(text.str(), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    auto textOf = [&](const char* key) {
        auto it = data.find(key);
        return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    FeedState state;
    state.etag = textOf("etag");
    state.lastModified = textOf("lastModified");
    state.calendarName = textOf("calendarName");
    state.fetched = parseIsoDateTime(textOf("fetched"));
    if (auto it = data.find("refreshSeconds"); it != data.end() && it->is_number_integer()) {
        state.refreshInterval = std::chrono::seconds(it->get<long long>());
    }
    return state;
}

void FeedState::writeTo(const fs::path& folder) const {
    json data = {{"etag", etag}, {"lastModified", lastModified}, {"calendarName", calendarName}};
    if (fetched) data["fetched"] = formatIsoDateTime(*fetched);
    if (refreshInterval) data["refreshSeconds"] = refreshInterval->count();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string error =
        writeFileAtomically(folder / feedStateFileName,
                            data.dump(1, ' ', false, json::error_handler_t::replace) + "\n", 0600);
    if (!error.empty()) throw std::runtime_error("cannot write the state of the feed: " + error);
}

std::chrono::seconds refreshIntervalOf(const FeedState& state) {
    const std::chrono::seconds least = kLeastRefreshInterval;
    if (!state.refreshInterval) return least;
    return std::clamp(*state.refreshInterval, least, longestRefreshInterval);
}

std::optional<TimePoint> refreshDue(const Account& account, const fs::path& root) {
    if (account.kind != AccountKind::Web) return std::nullopt;
    const fs::path folder = accountFolder(root, account.name);
    const AccountStatus status = AccountStatus::readFrom(folder);
    if (!status.lastAttempt) return clock::now();
    const auto state = FeedState::readFrom(folder);
    return *status.lastAttempt + refreshIntervalOf(state.value_or(FeedState{}));
}

namespace {

// The REFRESH-INTERVAL, else X-PUBLISHED-TTL, of the document `read` gives as a stream.
template <typename Read>
std::optional<std::chrono::seconds> refreshIntervalIn(const Read& read) {
    for (const std::string_view name : {"REFRESH-INTERVAL", "X-PUBLISHED-TTL"}) {
        auto lines = read();
        if (auto value = calendarProperty(lines, name)) {
            if (auto interval = parseDuration(*value)) return interval;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::chrono::seconds> askedRefreshInterval(const std::string& document) {
    return refreshIntervalIn([&document] { return std::istringstream(document); });
}

std::string checkPublished(const Account& account, const std::string& password,
                           const SyncOptions& options) {
    std::string problem;
    const auto address = accountAddress(account, problem);
    if (!address) throw SyncFailure(FailureKind::Other, problem);
    auto client = publishedClient(account, *address, password, options);
    // The answer goes to a file of the mirror's folder, removed once checked; one a check
    // killed before it could remove it goes at the next check.
    const fs::path root = mirrorRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    const fs::path checked = root / checkedFileName;
    removeStaleTemporaries(checked);
    const FileReplacement body(checked);
    const HttpResponse response = fetch(account, *client, *address, body.temporary());
    if (response.status != 200) throw statusFailure(account, response.status);
    if (!holdsCalendar(response, body.temporary())) {
        throw SyncFailure(
            FailureKind::NotCalDav,
            shownAddress(account) + " answers with no calendar (" +
                (headerOf(response, "content-type").empty() ? std::string("no content type")
                                                            : headerOf(response, "content-type")) +
                ")");
    }
    if (const std::string why = incompleteness(body.temporary()); !why.empty()) {
        throw SyncFailure(FailureKind::NotCalDav, shownAddress(account) + ": " + why);
    }
    return calendarProperty(body.temporary(), "X-WR-CALNAME").value_or("");
}

AccountSyncResult syncPublished(const Account& account, const fs::path& root,
                                const SyncOptions& options) {
    AccountSyncResult result;
    const fs::path folder = accountFolder(root, account.name);
    AccountStatus status = AccountStatus::readFrom(folder);
    status.lastAttempt = clock::now();
    FeedState state = FeedState::readFrom(folder).value_or(FeedState{});
    const fs::path copy = folder / feedFileName;
    std::unique_ptr<HttpClient> client;
    try {
        std::string problem;
        const auto address = accountAddress(account, problem);
        if (!address) throw SyncFailure(FailureKind::Other, problem);
        client = publishedClient(account, *address, passwordFor(account), options);
        // Conditions only while the copy they describe is there.
        std::vector<std::string> conditions;
        if (fs::exists(copy)) {
            if (!state.etag.empty()) conditions.push_back("If-None-Match: " + state.etag);
            if (!state.lastModified.empty())
                conditions.push_back("If-Modified-Since: " + state.lastModified);
        }
        // The answer goes to a temporary file beside the copy and replaces it once it proved
        // a whole calendar; a failure removes it, and one a killed sync left goes now.
        std::error_code ec;
        fs::create_directories(folder, ec);
        removeStaleTemporaries(copy);
        FileReplacement body(copy);
        const HttpResponse response =
            fetch(account, *client, *address, body.temporary(), std::move(conditions));
        const std::optional<std::chrono::seconds> cacheAge =
            maxAge(headerOf(response, "cache-control"));
        if (response.status == 304 && fs::exists(copy)) {
            if (cacheAge && !state.refreshInterval) state.refreshInterval = cacheAge;
        } else if (response.status == 200) {
            if (!holdsCalendar(response, body.temporary())) {
                throw SyncFailure(FailureKind::NotCalDav,
                                  shownAddress(account) + " answered with no calendar");
            }
            if (const std::string why = incompleteness(body.temporary()); !why.empty()) {
                throw SyncFailure(FailureKind::NotCalDav, shownAddress(account) + ": " + why);
            }
            state.calendarName = calendarProperty(body.temporary(), "X-WR-CALNAME").value_or("");
            state.refreshInterval = refreshIntervalIn(
                [&body] { return std::ifstream(body.temporary(), std::ios::binary); });
            if (!state.refreshInterval) state.refreshInterval = cacheAge;
            if (const std::string error = body.commit(0600); !error.empty()) {
                throw std::runtime_error("cannot write the copy of the calendar: " + error);
            }
            state.etag = headerOf(response, "etag");
            state.lastModified = headerOf(response, "last-modified");
            result.counts.fetched = 1;
        } else {
            throw statusFailure(account, response.status);
        }
        state.fetched = status.lastAttempt;
        state.writeTo(folder);
        result.calendars = 1;
        result.succeeded = true;
    } catch (const SyncFailure& failure) {
        result.failure = shownFor(account, failure.what());
        result.failureKind = failure.kind();
    } catch (const std::exception& failure) {
        result.failure = shownFor(account, failure.what());
        result.failureKind = FailureKind::Other;
    }
    recordSyncOutcome(result, status, client.get(), options, folder);
    return result;
}

}  // namespace dorvane::caldav
