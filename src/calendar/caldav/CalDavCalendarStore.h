#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/caldav/Account.h"

namespace dorvane::ics {
class IcsCalendarStore;
}

namespace dorvane::caldav {

// The calendars of CalDAV accounts and published calendars, read from their mirrors (never from
// the network) through the .ics backend. A CalDAV calendar is titled by its display name on the
// server; its identifier is "caldav:ACCOUNT:ADDRESS" (the collection's address, without user or
// password), stable across syncs and runs. A published calendar is titled by its own name
// (X-WR-CALNAME), else by the account's; its identifier is "web:ACCOUNT", never its address.
class CalDavCalendarStore final : public CalendarStore {
public:
    CalDavCalendarStore(std::vector<Account> accounts, std::filesystem::path root);
    ~CalDavCalendarStore() override;

    std::vector<StoreCalendar> calendarsForEntityType() override;
    std::optional<StoreCalendar> calendarWithIdentifier(const std::string& identifier) override;
    // Those that begin with identifierPrefix.
    bool ownsIdentifier(const std::string& identifier) const override;
    std::vector<StoreEvent> eventsMatchingPredicate(const EventPredicate& predicate) override;
    // The mirrors' file problems. A failed sync is no problem of the calendars, which are read
    // from the mirror as last synced: failedSyncLines() says which accounts failed.
    std::vector<SourceProblem> problems() const override;

    // The identifier prefix of every calendar of this store.
    static constexpr const char* identifierPrefix = "caldav:";
    static constexpr const char* webIdentifierPrefix = "web:";

private:
    struct Mirror {
        // Its origin is "ada on cal.example.org" (the account's name where two accounts share
        // user and server), the account's name for a published calendar.
        StoreCalendar record;
        std::string fileIdentifier;  // the .ics backend's identifier of the mirror folder
    };
    void discover();

    std::vector<Account> m_accounts;
    std::filesystem::path m_root;
    std::unique_ptr<ics::IcsCalendarStore> m_files;
    std::vector<Mirror> m_mirrors;
};

}  // namespace dorvane::caldav
