#include "calendar/desktop/DesktopCalendarStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "calendar/DistinctTitles.h"
#include "calendar/EventsInStoreOrder.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {
namespace {

// How long a connection waits for a remote calendar to come online before it is used as it is.
constexpr guint32 kConnectWaitSeconds = 5;

// How long the session bus and the store's registry of calendars may take to answer at all: a
// bus that takes connections and never answers would otherwise hold every listing for ever.
constexpr std::chrono::seconds kRegistryDeadline{5};

// A day on either side of the range asked: the store compares floating and all-day times in a
// zone of its own choosing; the expansion keeps exactly the range.
constexpr auto kQuerySlack = std::chrono::hours(24);

// Owns a GObject reference.
template <typename T>
struct Ref {
    T* object = nullptr;
    Ref() = default;
    explicit Ref(T* adopted) : object(adopted) {}
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~Ref() {
        if (object) g_object_unref(object);
    }
    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};

// Owns a GError.
struct Error {
    GError* error = nullptr;
    ~Error() {
        if (error) g_error_free(error);
    }
    GError** out() { return &error; }
    std::string message() const {
        return error && error->message ? error->message : "unknown error";
    }
};

std::string takeString(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// What kind of calendar a backend gives, in the words a person knows.
std::string kindOfBackend(const std::string& backend) {
    static const std::map<std::string, std::string> names = {
        {"local", "local"},        {"caldav", "CalDAV"},
        {"google", "Google"},      {"webcal", "webcal"},
        {"contacts", "birthdays"}, {"weather", "weather"},
        {"ews", "Exchange"},       {"microsoft365", "Microsoft 365"},
        {"file", "local"},
    };
    const auto found = names.find(backend);
    if (found != names.end()) return found->second;
    return backend.empty() ? std::string("desktop") : backend;
}

// "20260101T000000Z" for a moment, as the store's queries write times.
std::string queryTime(TimePoint moment) {
    using namespace std::chrono;
    const auto day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(moment - day)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ",
                  std::clamp(static_cast<int>(date.year()), 0, 9999),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// A text as a quoted string of the store's query language, escaped.
std::string quoted(const std::string& text) {
    GString* out = g_string_new(nullptr);
    e_sexp_encode_string(out, text.c_str());
    return takeString(g_string_free(out, FALSE));
}

// Waits, on the GLib thread, for an asynchronous call to answer.
struct AsyncAnswer {
    GAsyncResult* result = nullptr;
    static void store(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<AsyncAnswer*>(self)->result = G_ASYNC_RESULT(g_object_ref(result));
    }
    ~AsyncAnswer() {
        if (result) g_object_unref(result);
    }
};

bool isRecurring(ICalComponent* component) {
    return i_cal_component_count_properties(component, I_CAL_RRULE_PROPERTY) > 0 ||
           i_cal_component_count_properties(component, I_CAL_RDATE_PROPERTY) > 0 ||
           i_cal_component_count_properties(component, I_CAL_RECURRENCEID_PROPERTY) > 0;
}

// Owns a list of GObjects, as the store's calls hand them out.
struct ComponentList {
    GSList* list = nullptr;
    explicit ComponentList(GSList* adopted) : list(adopted) {}
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList() { g_slist_free_full(list, g_object_unref); }
};

// One series asked for whole: its main component and every occurrence moved or changed.
struct SeriesRequest {
    std::string uid;
    std::size_t* unanswered;  // counts down as the answers come in
    bool found = false;
    GSList* components = nullptr;  // ECalComponent

    SeriesRequest(std::string seriesUid, std::size_t* pending)
        : uid(std::move(seriesUid)), unanswered(pending) {}
    SeriesRequest(const SeriesRequest&) = delete;
    SeriesRequest& operator=(const SeriesRequest&) = delete;
    ~SeriesRequest() { g_slist_free_full(components, g_object_unref); }

    static void store(GObject* client, GAsyncResult* result, gpointer self) {
        auto* request = static_cast<SeriesRequest*>(self);
        request->found = e_cal_client_get_objects_for_uid_finish(E_CAL_CLIENT(client), result,
                                                                 &request->components, nullptr);
        --*request->unanswered;
    }
};

// The store answers a range with the components that occur in it, each on its own: an
// occurrence moved out of the range is missing though it replaces one inside, and so is the
// main component of a series whose only occurrence in the range is a moved one. So every series
// in the answer is asked for whole. The questions go out together and are awaited together, so
// they cost about one round trip; asking with one query naming every series instead makes the
// store match each of its components against every name, which grows with both.
std::vector<std::unique_ptr<SeriesRequest>> askForWholeSeries(ECalClient* client,
                                                              const ComponentList& inRange,
                                                              GLibThread& thread) {
    std::set<std::string> uids;
    for (GSList* item = inRange.list; item; item = item->next) {
        auto* component = static_cast<ICalComponent*>(item->data);
        if (!isRecurring(component)) continue;
        if (const char* uid = i_cal_component_get_uid(component)) uids.insert(uid);
    }
    std::vector<std::unique_ptr<SeriesRequest>> requests;
    requests.reserve(uids.size());
    std::size_t unanswered = uids.size();
    for (const std::string& uid : uids) {
        requests.push_back(std::make_unique<SeriesRequest>(uid, &unanswered));
        e_cal_client_get_objects_for_uid(client, uid.c_str(), nullptr, &SeriesRequest::store,
                                         requests.back().get());
    }
    thread.iterateUntil([&unanswered] { return unanswered == 0; });
    return requests;
}

}  // namespace

struct DesktopCalendarStore::State {
    bool registryTried = false;
    Ref<ESourceRegistry> registry;
    std::optional<std::string> unavailable;
    struct Client {
        Ref<ECalClient> client;
        bool refreshed = false;
    };
    std::map<std::string, Client> clients;  // by source UID
};

struct DesktopCalendarStore::Fetched {
    std::string text;  // a VCALENDAR with the events
    // The zones the events name, as the calendar's client keeps them for as long as the store
    // lives: lent to the reader, they work out their transitions once, not at every query. The
    // reader uses them off the GLib thread, while no other call of the store runs.
    ics::ZonesByTzid zones;
    std::optional<std::string> problem;
};

DesktopCalendarStore::DesktopCalendarStore() : m_state(std::make_unique<State>()) {
    m_thread.post([this] {
        if (m_state->registryTried) return;
        m_state->registryTried = true;
        // Left to a late answer, which may still come, when none comes in time.
        auto* answer = new AsyncAnswer;
        GCancellable* cancellable = g_cancellable_new();
        e_source_registry_new(cancellable, &AsyncAnswer::store, answer);
        if (!m_thread.iterateUntil([answer] { return answer->result != nullptr; },
                                   kRegistryDeadline)) {
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
            m_state->unavailable =
                "the desktop calendar store did not answer within " +
                std::to_string(kRegistryDeadline.count()) +
                " seconds (the session bus or its calendar service does not answer); its "
                "calendars are left out";
            return;
        }
        g_object_unref(cancellable);
        Error error;
        m_state->registry =
            Ref<ESourceRegistry>(e_source_registry_new_finish(answer->result, error.out()));
        delete answer;
        if (!m_state->registry)
            m_state->unavailable =
                "the desktop calendar store is not available: " + error.message();
    });
}

DesktopCalendarStore::~DesktopCalendarStore() {
    // The GLib objects go on the thread that made them.
    m_thread.run([this] { m_state.reset(); });
}

std::optional<std::string> DesktopCalendarStore::unavailableReason() {
    std::optional<std::string> reason;
    m_thread.run([&] { reason = m_state->unavailable; });
    return reason;
}

std::vector<StoreCalendar> DesktopCalendarStore::calendarsForEntityType() {
    std::vector<StoreCalendar> calendars;
    m_thread.run([&] {
        ESourceRegistry* registry = m_state->registry.get();
        if (!registry) return;
        GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
        // Calendars that share a display name are told apart by the name of the account (the
        // parent source) they belong to, as the desktop's calendar groups them.
        std::vector<StoreCalendar> listed;
        listed.reserve(g_list_length(sources));
        for (GList* item = sources; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            auto* backend = static_cast<ESourceBackend*>(
                e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            const char* backendName = e_source_backend_get_backend_name(backend);
            const char* name = e_source_get_display_name(source);
            std::string parentName;
            if (const char* parentUid = e_source_get_parent(source)) {
                Ref<ESource> parent(e_source_registry_ref_source(registry, parentUid));
                if (parent) parentName = e_source_get_display_name(parent.get());
            }
            listed.push_back(
                {name ? name : "", std::string(kIdentifierPrefix) + e_source_get_uid(source),
                 kindOfBackend(backendName ? backendName : ""), std::move(parentName)});
        }
        g_list_free_full(sources, g_object_unref);
        makeTitlesDistinct(listed);
        std::vector<std::pair<std::string, StoreCalendar>> sorted;
        sorted.reserve(listed.size());
        for (StoreCalendar& calendar : listed) {
            std::string key = takeString(g_utf8_collate_key(calendar.title.c_str(), -1));
            sorted.emplace_back(std::move(key), std::move(calendar));
        }
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first, a.second.calendarIdentifier) <
                   std::tie(b.first, b.second.calendarIdentifier);
        });
        calendars.reserve(sorted.size());
        for (auto& entry : sorted) calendars.push_back(std::move(entry.second));
    });
    return calendars;
}

std::optional<StoreCalendar> DesktopCalendarStore::calendarWithIdentifier(
    const std::string& identifier) {
    if (!ownsIdentifier(identifier)) return std::nullopt;
    for (StoreCalendar& calendar : calendarsForEntityType()) {
        if (calendar.calendarIdentifier == identifier) return std::move(calendar);
    }
    return std::nullopt;
}

std::vector<StoreEvent> DesktopCalendarStore::eventsMatchingPredicate(
    const EventPredicate& predicate) {
    EventsInStoreOrder found;
    std::vector<SourceProblem> problems;
    std::vector<StoreCalendar> known;
    for (std::size_t index = 0; index < predicate.calendars.size(); ++index) {
        const StoreCalendar& asked = predicate.calendars[index];
        if (!ownsIdentifier(asked.calendarIdentifier)) continue;
        if (known.empty()) known = calendarsForEntityType();
        const auto calendar =
            std::find_if(known.begin(), known.end(), [&](const StoreCalendar& candidate) {
                return candidate.calendarIdentifier == asked.calendarIdentifier;
            });
        if (calendar == known.end()) continue;
        Fetched fetched = fetchEvents(*calendar, predicate.start, predicate.end);
        const std::string name = "desktop calendar \"" + calendar->title + "\"";
        if (fetched.problem) {
            problems.push_back({name, 0, *fetched.problem});
            continue;
        }
        const auto file =
            IcsCalendarFile::fromText(std::move(fetched.text), name,
                                      IcsCalendarFile::Loading::Indexed, std::move(fetched.zones));
        file->expandOccurrences(
            predicate.start, predicate.end,
            [&](StoreEvent&& event) { found.add(std::move(event), index); }, problems);
        for (SourceProblem& problem : file->problems()) problems.push_back(std::move(problem));
    }
    // Lines of the text put together here mean nothing to a person.
    for (SourceProblem& problem : problems) problem.line = 0;
    {
        std::lock_guard lock(m_problemsMutex);
        m_problems = std::move(problems);
    }
    return found.take();
}

std::vector<SourceProblem> DesktopCalendarStore::problems() const {
    std::lock_guard lock(m_problemsMutex);
    return m_problems;
}

DesktopCalendarStore::Fetched DesktopCalendarStore::fetchEvents(const StoreCalendar& calendar,
                                                                TimePoint start, TimePoint end) {
    Fetched fetched;
    const std::string uid = calendar.calendarIdentifier.substr(kIdentifierPrefix.size());
    m_thread.run([&] {
        ESourceRegistry* registry = m_state->registry.get();
        if (!registry) return;
        State::Client& entry = m_state->clients[uid];
        if (!entry.client) {
            Ref<ESource> source(e_source_registry_ref_source(registry, uid.c_str()));
            if (!source) {
                fetched.problem = "is no longer in the desktop calendar store";
                return;
            }
            AsyncAnswer answer;
            e_cal_client_connect(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kConnectWaitSeconds,
                                 nullptr, &AsyncAnswer::store, &answer);
            m_thread.iterateUntil([&answer] { return answer.result != nullptr; });
            Error error;
            EClient* client = e_cal_client_connect_finish(answer.result, error.out());
            if (!client) {
                fetched.problem = "cannot be opened: " + error.message();
                return;
            }
            entry.client = Ref<ECalClient>(E_CAL_CLIENT(client));
        }
        ECalClient* client = entry.client.get();
        // Floating times are the user's; the store's own guess does not follow TZ.
        const std::string zoneId = userTimeZoneId();
        if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(zoneId.c_str()))
            e_cal_client_set_default_timezone(client, zone);
        // A remote calendar answers from what it last fetched: a fresh one holds nothing yet.
        if (!entry.refreshed) {
            entry.refreshed = true;
            if (e_client_check_refresh_supported(E_CLIENT(client))) {
                Error ignored;  // a calendar that cannot refresh answers from what it holds
                e_client_refresh_sync(E_CLIENT(client), nullptr, ignored.out());
            }
        }

        const std::string inRange = "(occur-in-time-range? (make-time \"" +
                                    queryTime(start - kQuerySlack) + "\") (make-time \"" +
                                    queryTime(end + kQuerySlack) + "\") " + quoted(zoneId) + ")";
        GSList* inRangeAnswer = nullptr;
        Error error;
        if (!e_cal_client_get_object_list_sync(client, inRange.c_str(), &inRangeAnswer, nullptr,
                                               error.out())) {
            fetched.problem = "cannot be read: " + error.message();
            return;
        }
        ComponentList inRangeComponents(inRangeAnswer);
        const std::vector<std::unique_ptr<SeriesRequest>> series =
            askForWholeSeries(client, inRangeComponents, m_thread);
        std::vector<ICalComponent*> components;
        std::set<std::string_view> answeredSeries;
        for (const auto& request : series) {
            if (!request->found) continue;
            answeredSeries.insert(request->uid);
            for (GSList* item = request->components; item; item = item->next)
                components.push_back(
                    e_cal_component_get_icalcomponent(static_cast<ECalComponent*>(item->data)));
        }
        for (GSList* item = inRangeComponents.list; item; item = item->next) {
            auto* component = static_cast<ICalComponent*>(item->data);
            const char* componentUid = i_cal_component_get_uid(component);
            if (!componentUid || !answeredSeries.contains(componentUid))
                components.push_back(component);
        }

        std::set<std::string> tzids;
        std::string events;
        for (ICalComponent* component : components) {
            i_cal_component_foreach_tzid(
                component,
                [](ICalParameter* parameter, gpointer names) {
                    if (const char* tzid = i_cal_parameter_get_tzid(parameter))
                        static_cast<std::set<std::string>*>(names)->insert(tzid);
                },
                &tzids);
            events += takeString(i_cal_component_as_ical_string(component));
        }

        for (const std::string& tzid : tzids) {
            ICalTimezone* zone = nullptr;  // the client's, asked of the store once
            Error ignored;  // a zone the store does not hold is looked up by its name
            if (!e_cal_client_get_timezone_sync(client, tzid.c_str(), &zone, nullptr,
                                                ignored.out()) ||
                !zone)
                continue;
            if (auto* native =
                    static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(zone))))
                fetched.zones.emplace(tzid, native);
        }
        fetched.text =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane//Desktop calendar//EN\r\n";
        fetched.text += events;
        fetched.text += "END:VCALENDAR\r\n";
    });
    return fetched;
}

}  // namespace dorvane
