#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calendar/CalendarSources.h"
#include "calendar/CalendarStore.h"

namespace dorvane {

namespace ics {
class IcsCalendarStore;
}
using ics::IcsCalendarStore;
class SettingsStore;

// Several calendar stores answering as one: calendars in the order of the backends (each in
// its own order), events by start, then the order of the predicate's calendars, then title.
// A calendar's identifier leads to the one backend that lists it; backends name their
// calendars so that no two collide (a path for files and folders, a prefix and the store's
// own identifier for the others). Calendars of one title, from one backend or several, are told
// apart by their origins (makeTitlesDistinct), alike in every answer.
class CombinedCalendarStore final : public CalendarStore {
public:
    // Opens the backends in their fixed order: the desktop's calendar store (when built in and
    // `useDesktopStore`), then the local copies of the CalDAV accounts of `calDavAccounts` (an
    // accounts file; when built in and the file names any), then the calendar files and
    // folders of `sources`. Waits until the desktop store answers or is known to be
    // unavailable; when it answers, its own local calendar files among the standard places are
    // left to it rather than read twice.
    static std::unique_ptr<CombinedCalendarStore> open(
        std::vector<CalendarSource> sources, bool useDesktopStore,
        const std::filesystem::path& calDavAccounts = {});

    // Whether the settings take the desktop's calendar store in: yes unless UseDesktopCalendars
    // holds 0, also before the defaults are registered.
    static bool desktopStoreWanted(const SettingsStore& settings);

    // `backends` in the order their calendars are listed; `files`, when not null, is the one
    // among them that reads calendar files.
    CombinedCalendarStore(std::vector<std::unique_ptr<CalendarStore>> backends,
                          IcsCalendarStore* files, std::vector<std::string> notices);
    ~CombinedCalendarStore() override;

    std::vector<StoreCalendar> calendarsForEntityType() override;
    // Asks only the backend that owns `identifier`; the title as the last listing gave it.
    std::optional<StoreCalendar> calendarWithIdentifier(const std::string& identifier) override;
    bool ownsIdentifier(const std::string& identifier) const override;
    std::vector<StoreEvent> eventsMatchingPredicate(const EventPredicate& predicate) override;
    // The problems of every backend, those of the last query included.
    std::vector<SourceProblem> problems() const override;

    // Reads every calendar that is one file now, so problems() covers them; the files of a
    // folder are read when a range needs them. `progress` hears how far that came and may end
    // it by throwing, as a query's.
    void readAllSources(const QueryProgress& progress = {});

    // Quiet facts about the backends that are no problems of a calendar, such as the desktop
    // store not being available.
    const std::vector<std::string>& notices() const { return m_notices; }
    // Those of the notices that say calendars a person has are left out of every answer, such as
    // the desktop store not answering in time: a list says them too.
    const std::vector<std::string>& omissions() const { return m_omissions; }

private:
    // The backend that owns `identifier`, found from its form alone, or null.
    CalendarStore* backendOf(const std::string& identifier) const;

    std::vector<std::unique_ptr<CalendarStore>> m_backends;
    IcsCalendarStore* m_files = nullptr;
    std::vector<std::string> m_notices;
    std::vector<std::string> m_omissions;
    std::vector<SourceProblem> m_queryProblems;
    // The titles of the last listing, told apart, by identifier; asked from other threads.
    mutable std::mutex m_titlesMutex;
    std::map<std::string, std::string> m_titles;
};

}  // namespace dorvane
