/*
 * Puts several stores behind one interface. A listing asks every backend, while a request about
 * one calendar goes to the backend that recognises the form of its identifier. A query is split
 * into one ask per calendar, and the answers are merged under that calendar's place in the
 * predicate. Listings fill a title map, guarded by a mutex, from which single lookups take their
 * titles so that both agree.
 */
#include "calendar/CombinedCalendarStore.h"

#include <algorithm>
#include <tuple>

#include "calendar/DistinctTitles.h"
#include "calendar/EventsInStoreOrder.h"
#include "calendar/ProgressMeter.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#if DORVANE_HAVE_EDS
#include "calendar/DesktopStoreLoader.h"
#endif
#if DORVANE_HAVE_CALDAV
#include "calendar/caldav/CalDavModule.h"
#endif

namespace dorvane {
namespace {

// Adds `problem` unless `problems` already holds the same one.
void addOnce(std::vector<SourceProblem>& problems, SourceProblem&& problem) {
    const bool known =
        std::any_of(problems.begin(), problems.end(), [&](const SourceProblem& seen) {
            return std::tie(seen.path, seen.line, seen.message) ==
                   std::tie(problem.path, problem.line, problem.message);
        });
    if (!known) problems.push_back(std::move(problem));
}

}  // namespace

std::unique_ptr<CombinedCalendarStore> CombinedCalendarStore::open(
    std::vector<CalendarSource> sources, bool useDesktopStore,
    const std::filesystem::path& calDavAccounts) {
    std::vector<std::unique_ptr<CalendarStore>> backends;
    std::vector<std::string> notices;
    std::vector<std::string> omissions;
#if DORVANE_HAVE_EDS
    if (useDesktopStore) {
        DesktopStoreAbsence absence;
        if (auto desktop = openDesktopStore(absence); !desktop) {
            // The reason is copied here first, because the next statement moves it away.
            if (absence.unanswered) omissions.push_back(absence.reason);
            notices.push_back(std::move(absence.reason));
        } else {
            // Has to happen before the sources move into the file store below. When the desktop
            // store is absent these entries stay, and the files are read directly.
            std::erase_if(sources, [](const CalendarSource& s) { return s.desktopStoreFile; });
            backends.push_back(std::move(desktop));
        }
    }
#else
    (void)useDesktopStore;
#endif
#if DORVANE_HAVE_CALDAV
    std::string error;
    if (const auto* calDav = caldav::calDavStoreFunctionsFor(calDavAccounts, error)) {
        // The raw pointer passes into a unique_ptr, so the list of backends owns the store from
        // here on.
        if (CalendarStore* store = calDav->open(calDavAccounts, notices))
            backends.emplace_back(store);
    } else if (!error.empty()) {
        notices.push_back("the CalDAV accounts cannot be read: " + error);
    }
#else
    (void)calDavAccounts;
#endif
    auto files = std::make_unique<IcsCalendarStore>(std::move(sources));
    // Taken before the move; the pointer stays valid because moving a unique_ptr leaves the object
    // where it is.
    IcsCalendarStore* filesBackend = files.get();
    backends.push_back(std::move(files));
    auto store = std::make_unique<CombinedCalendarStore>(std::move(backends), filesBackend,
                                                         std::move(notices));
    store->m_omissions = std::move(omissions);
    return store;
}

bool CombinedCalendarStore::desktopStoreWanted(const SettingsStore& settings) {
    // A missing value counts as yes, so it is tested apart from a stored 0.
    return !settings.objectForKey(keys::UseDesktopCalendars) ||
           settings.integerForKey(keys::UseDesktopCalendars) != 0;
}

CombinedCalendarStore::CombinedCalendarStore(std::vector<std::unique_ptr<CalendarStore>> backends,
                                             IcsCalendarStore* files,
                                             std::vector<std::string> notices)
    : m_backends(std::move(backends)), m_files(files), m_notices(std::move(notices)) {}

CombinedCalendarStore::~CombinedCalendarStore() = default;

std::vector<StoreCalendar> CombinedCalendarStore::calendarsForEntityType() {
    std::vector<StoreCalendar> calendars;
    for (const auto& backend : m_backends) {
        std::vector<StoreCalendar> more = backend->calendarsForEntityType();
        calendars.insert(calendars.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
    }
    // Runs on the merged list, since two backends may each have a calendar of the same title, and
    // before the map is filled, so that the map holds the final titles.
    makeTitlesDistinct(calendars);
    // The lock covers only the map; the backends were asked without it.
    const std::lock_guard lock(m_titlesMutex);
    m_titles.clear();
    for (const StoreCalendar& calendar : calendars) {
        m_titles[calendar.calendarIdentifier] = calendar.title;
    }
    return calendars;
}

std::optional<StoreCalendar> CombinedCalendarStore::calendarWithIdentifier(
    const std::string& identifier) {
    CalendarStore* backend = backendOf(identifier);
    if (!backend) return std::nullopt;
    auto calendar = backend->calendarWithIdentifier(identifier);
    // Read under a lock of its own scope, because calendarsForEntityType() takes the same
    // non-recursive mutex and would deadlock if it were still held. If no calendar exists the map
    // stays empty, and each lookup lists again.
    bool listed = false;
    {
        const std::lock_guard lock(m_titlesMutex);
        listed = !m_titles.empty();
    }
    if (!listed) calendarsForEntityType();
    const std::lock_guard lock(m_titlesMutex);
    // A calendar that the last listing did not contain keeps the title its backend gave.
    if (const auto known = m_titles.find(identifier); calendar && known != m_titles.end()) {
        calendar->title = known->second;
    }
    return calendar;
}

bool CombinedCalendarStore::ownsIdentifier(const std::string& identifier) const {
    return backendOf(identifier) != nullptr;
}

CalendarStore* CombinedCalendarStore::backendOf(const std::string& identifier) const {
    // The first backend to claim the identifier wins, which is unambiguous as long as no two
    // stores own the same form.
    for (const auto& backend : m_backends) {
        if (backend->ownsIdentifier(identifier)) return backend.get();
    }
    return nullptr;
}

std::vector<StoreEvent> CombinedCalendarStore::eventsMatchingPredicate(
    const EventPredicate& predicate) {
    // Each calendar is asked on its own, so every event keeps the place of its calendar in the
    // predicate; the problems of each answer are gathered without repeats.
    // Each calendar is an equal share of the progress.
    EventsInStoreOrder found;
    // Starts afresh, so problems() reports the last query's findings and not those of earlier
    // ones.
    m_queryProblems.clear();
    // Each backend hears first which of its calendars the query asks, and when it is over.
    for (const auto& backend : m_backends) {
        std::vector<StoreCalendar> its;
        for (const StoreCalendar& calendar : predicate.calendars) {
            if (backendOf(calendar.calendarIdentifier) == backend.get()) its.push_back(calendar);
        }
        if (!its.empty()) backend->beginQuery(its);
    }
    // The destructor also runs when a progress callback ends the query by throwing. It calls
    // endQuery() on every backend, including those that had no calendar in the query and so got no
    // beginQuery().
    struct QueryEnd {
        const std::vector<std::unique_ptr<CalendarStore>>& backends;
        ~QueryEnd() {
            for (const auto& backend : backends) backend->endQuery();
        }
    } queryEnd{m_backends};
    ProgressMeter meter(predicate.progress);
    const auto calendars = static_cast<double>(predicate.calendars.size());
    for (std::size_t index = 0; index < predicate.calendars.size(); ++index) {
        const StoreCalendar& calendar = predicate.calendars[index];
        CalendarStore* backend = backendOf(calendar.calendarIdentifier);
        // A calendar that no backend owns adds no events and is no error.
        if (!backend) continue;
        EventPredicate asked =
            backend->predicateForEvents(predicate.start, predicate.end, {calendar});
        // With four calendars, the one at index 1 reports from 0.25 to 0.5. The division is never
        // by zero, as the loop body needs at least one calendar.
        asked.progress = meter.part(static_cast<double>(index) / calendars,
                                    static_cast<double>(index + 1) / calendars);
        asked.askedOnce = predicate.askedOnce;
        // Each ask holds a single calendar, so the backend cannot know its place in the outer
        // predicate; the index supplies it.
        found.add(backend->eventsMatchingPredicate(asked), index);
        for (SourceProblem& problem : backend->problems())
            addOnce(m_queryProblems, std::move(problem));
    }
    // Needed even after the loop, which reports nothing for an empty predicate or for calendars
    // without a backend.
    meter.finish();
    return found.take();
}

std::vector<SourceProblem> CombinedCalendarStore::problems() const {
    // Begins with what the last query gathered, then adds what the backends report now, leaving
    // out repeats.
    std::vector<SourceProblem> result = m_queryProblems;
    for (const auto& backend : m_backends) {
        for (SourceProblem& problem : backend->problems()) addOnce(result, std::move(problem));
    }
    return result;
}

void CombinedCalendarStore::readAllSources(const QueryProgress& progress) {
    if (m_files) {
        m_files->readAllSources(progress);
    } else if (progress) {
        // With no file store there is nothing to read, yet a listener still expects a last call
        // with exactly 1.
        progress(1.0);
    }
}

}  // namespace dorvane
