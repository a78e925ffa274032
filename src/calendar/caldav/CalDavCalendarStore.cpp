#include "calendar/caldav/CalDavCalendarStore.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "calendar/DistinctTitles.h"
#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/CalendarMirror.h"
#include "calendar/caldav/PublishedCalendar.h"
#include "calendar/ics/IcsCalendarStore.h"

namespace dorvane::caldav {

namespace fs = std::filesystem;

CalDavCalendarStore::CalDavCalendarStore(std::vector<Account> accounts, fs::path root)
    : m_accounts(std::move(accounts)), m_root(std::move(root)) {
    discover();
}

CalDavCalendarStore::~CalDavCalendarStore() = default;

namespace {

// "ada on cal.example.org", the port added when it is not the scheme's own.
std::string userOnServer(const Account& account) {
    const auto address = WebAddress::parse(account.url);
    if (!address) return account.name;
    const WebAddress server{address->scheme, address->host, address->port, "/", ""};
    std::string host = server.text().substr(server.scheme.size() + 3);
    host.pop_back();  // the path's "/"
    return account.user.empty() ? host : account.user + " on " + host;
}

}  // namespace

void CalDavCalendarStore::discover() {
    // Mirror folders in the order of the accounts, then by display name.
    std::vector<CalendarSource> sources;
    m_mirrors.clear();
    for (const Account& account : m_accounts) {
        if (account.kind == AccountKind::Web) {
            const fs::path copy = feedFile(m_root, account.name);
            std::error_code ec;
            if (!fs::is_regular_file(copy, ec)) continue;
            const auto state = FeedState::readFrom(accountFolder(m_root, account.name));
            const std::string title =
                state && !state->calendarName.empty() ? state->calendarName : account.name;
            sources.push_back({copy, false, false});
            m_mirrors.push_back(
                {{title, webIdentifierPrefix + account.name, "Web", account.name}, {}});
            continue;
        }
        std::string origin = userOnServer(account);
        for (const Account& other : m_accounts) {
            if (other.name != account.name && other.kind == AccountKind::CalDav &&
                userOnServer(other) == origin) {
                origin = account.name;
            }
        }
        // Display name, address, live folder: a display name may hold any character.
        std::vector<std::tuple<std::string, std::string, fs::path>> folders;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(accountFolder(m_root, account.name), ec)) {
            if (!entry.is_directory()) continue;
            // The live copy is chosen once: a sync switching to a new one meanwhile changes
            // nothing of what this store reads.
            auto live = CalendarMirror::liveIn(entry.path());
            if (!live || live->state.address.empty()) continue;
            folders.emplace_back(live->state.displayName, live->state.address, live->files);
        }
        std::sort(folders.begin(), folders.end());
        for (const auto& [title, address, folder] : folders) {
            sources.push_back({folder, false, false});
            m_mirrors.push_back(
                {{title, identifierPrefix + account.name + ":" + address, "CalDAV", origin}, {}});
        }
    }
    // A title borne by several calendars gets where each comes from:
    // "Personal (ada on cal.example.org)".
    std::vector<StoreCalendar> records;
    for (const Mirror& mirror : m_mirrors) records.push_back(mirror.record);
    makeTitlesDistinct(records);
    for (std::size_t i = 0; i < records.size(); ++i) m_mirrors[i].record = std::move(records[i]);
    m_files = std::make_unique<IcsCalendarStore>(sources);
    // The .ics backend lists the folders in the order given, one calendar each.
    const auto fileCalendars = m_files->calendarsForEntityType();
    for (std::size_t i = 0; i < m_mirrors.size() && i < fileCalendars.size(); ++i) {
        m_mirrors[i].fileIdentifier = fileCalendars[i].calendarIdentifier;
    }
}

std::vector<StoreCalendar> CalDavCalendarStore::calendarsForEntityType() {
    std::vector<StoreCalendar> result;
    for (const Mirror& mirror : m_mirrors) result.push_back(mirror.record);
    return result;
}

std::optional<StoreCalendar> CalDavCalendarStore::calendarWithIdentifier(
    const std::string& identifier) {
    for (const Mirror& mirror : m_mirrors) {
        if (mirror.record.calendarIdentifier == identifier) return mirror.record;
    }
    return std::nullopt;
}

bool CalDavCalendarStore::ownsIdentifier(const std::string& identifier) const {
    return identifier.starts_with(identifierPrefix) || identifier.starts_with(webIdentifierPrefix);
}

std::vector<StoreEvent> CalDavCalendarStore::eventsMatchingPredicate(
    const EventPredicate& predicate) {
    EventPredicate files{
        predicate.start, predicate.end, {}, predicate.progress, predicate.askedOnce};
    for (const StoreCalendar& wanted : predicate.calendars) {
        for (const Mirror& mirror : m_mirrors) {
            if (mirror.record.calendarIdentifier == wanted.calendarIdentifier) {
                files.calendars.push_back({mirror.record.title, mirror.fileIdentifier});
            }
        }
    }
    return m_files->eventsMatchingPredicate(files);
}

std::vector<SourceProblem> CalDavCalendarStore::problems() const { return m_files->problems(); }

}  // namespace dorvane::caldav
