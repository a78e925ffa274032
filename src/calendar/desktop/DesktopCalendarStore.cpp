#include "calendar/desktop/DesktopCalendarStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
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

// How long the calendars of one query may take to open, all at once: a connection waits up to
// kConnectWaitSeconds for a remote calendar to come online, and the store's calendar service
// may have to start first.
constexpr std::chrono::seconds kOpenDeadline{15};

// How long the calendars of one query may take to be read once open, all together: their
// refresh, the events of the range, the whole series among them and their zones. A calendar
// answers from what it holds within a second; one that does not answer in this time is left
// out with a problem, and so are those of the query not read by then.
constexpr std::chrono::seconds kReadDeadline{30};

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

// The answer of an asynchronous call, shared by the call and whoever waits for it: a wait that
// ends at its deadline leaves the answer, which still comes (cancelled), to nobody.
struct AsyncAnswer {
    GAsyncResult* result = nullptr;
    ~AsyncAnswer() {
        if (result) g_object_unref(result);
    }
    AsyncAnswer() = default;
    AsyncAnswer(const AsyncAnswer&) = delete;
    AsyncAnswer& operator=(const AsyncAnswer&) = delete;

    // The data for a call's callback, `store`: a share of `answer` the callback lets go.
    static gpointer share(const std::shared_ptr<AsyncAnswer>& answer) {
        return new std::shared_ptr<AsyncAnswer>(answer);
    }
    static void store(GObject*, GAsyncResult* result, gpointer shared) {
        const std::unique_ptr<std::shared_ptr<AsyncAnswer>> answer(
            static_cast<std::shared_ptr<AsyncAnswer>*>(shared));
        (*answer)->result = G_ASYNC_RESULT(g_object_ref(result));
    }
};

// Owns a GCancellable.
struct Cancellable {
    GCancellable* cancellable = g_cancellable_new();
    Cancellable() = default;
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { g_object_unref(cancellable); }
    GCancellable* get() const { return cancellable; }
};

// A moment by which waits must end.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds patience)
        : m_end(std::chrono::steady_clock::now() + patience) {}
    explicit Deadline(std::chrono::steady_clock::time_point end) : m_end(end) {}
    std::chrono::steady_clock::time_point end() const { return m_end; }
    std::chrono::milliseconds left() const {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            m_end - std::chrono::steady_clock::now()));
    }
    bool passed() const { return left().count() == 0; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// Iterates `thread`'s context until `done()` holds or `deadline` passed, then cancels what is
// still under way; whether `done()` holds.
bool awaitUntil(GLibThread& thread, const std::function<bool()>& done, const Deadline& deadline,
                const Cancellable& cancellable) {
    if (thread.iterateUntil(done, deadline.left())) return true;
    g_cancellable_cancel(cancellable.get());
    return false;
}

std::string secondsText(std::chrono::seconds patience) {
    return std::to_string(patience.count()) + " seconds";
}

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

// The series asked for whole, each with its main component and every occurrence moved or
// changed; shared by the calls and whoever waits for them.
struct SeriesAnswers {
    struct Series {
        std::string uid;
        bool found = false;
        GSList* components = nullptr;  // ECalComponent
    };
    std::vector<Series> series;
    std::size_t unanswered = 0;  // counts down as the answers come in

    SeriesAnswers() = default;
    SeriesAnswers(const SeriesAnswers&) = delete;
    SeriesAnswers& operator=(const SeriesAnswers&) = delete;
    ~SeriesAnswers() {
        for (Series& one : series) g_slist_free_full(one.components, g_object_unref);
    }

    struct Call {
        std::shared_ptr<SeriesAnswers> answers;
        std::size_t index;
    };
    static void store(GObject* client, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Call> call(static_cast<Call*>(data));
        Series& series = call->answers->series[call->index];
        series.found = e_cal_client_get_objects_for_uid_finish(E_CAL_CLIENT(client), result,
                                                               &series.components, nullptr);
        --call->answers->unanswered;
    }
};

// The store answers a range with the components that occur in it, each on its own: an
// occurrence moved out of the range is missing though it replaces one inside, and so is the
// main component of a series whose only occurrence in the range is a moved one. So every series
// in the answer is asked for whole. The questions go out together and are awaited together, so
// they cost about one round trip; asking with one query naming every series instead makes the
// store match each of its components against every name, which grows with both. None when the
// answers did not all come by `deadline`.
std::shared_ptr<SeriesAnswers> askForWholeSeries(ECalClient* client, const ComponentList& inRange,
                                                 GLibThread& thread, const Deadline& deadline) {
    std::set<std::string> uids;
    for (GSList* item = inRange.list; item; item = item->next) {
        auto* component = static_cast<ICalComponent*>(item->data);
        if (!isRecurring(component)) continue;
        if (const char* uid = i_cal_component_get_uid(component)) uids.insert(uid);
    }
    auto answers = std::make_shared<SeriesAnswers>();
    answers->series.reserve(uids.size());
    for (const std::string& uid : uids) answers->series.push_back({uid});
    answers->unanswered = uids.size();
    const Cancellable cancellable;
    for (std::size_t index = 0; index < answers->series.size(); ++index) {
        e_cal_client_get_objects_for_uid(client, answers->series[index].uid.c_str(),
                                         cancellable.get(), &SeriesAnswers::store,
                                         new SeriesAnswers::Call{answers, index});
    }
    if (!awaitUntil(
            thread, [&answers] { return answers->unanswered == 0; }, deadline, cancellable))
        return nullptr;
    return answers;
}

// Whether the store's registry service owns its name on the session bus, asked of the bus by
// `deadline`: it may be running, or starting, while its registry holds no sources yet.
bool registryServiceRuns(GLibThread& thread, const Deadline& deadline) {
    constexpr std::string_view kRegistryServicePrefix = "org.gnome.evolution.dataserver.Sources";
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    const auto answer = std::make_shared<AsyncAnswer>();
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &AsyncAnswer::store,
                           AsyncAnswer::share(answer));
    bool runs = false;
    if (thread.iterateUntil([&answer] { return answer->result != nullptr; }, deadline.left())) {
        if (GVariant* names = g_dbus_connection_call_finish(bus, answer->result, nullptr)) {
            GVariantIter* iter = nullptr;
            const gchar* name = nullptr;
            g_variant_get(names, "(as)", &iter);
            while (g_variant_iter_next(iter, "&s", &name))
                runs = runs || std::string_view(name).starts_with(kRegistryServicePrefix);
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
    }
    g_object_unref(bus);
    return runs;
}

}  // namespace

struct DesktopCalendarStore::State {
    bool registryTried = false;
    Ref<ESourceRegistry> registry;
    std::optional<std::string> unavailable;
    bool unanswered = false;  // the registry did not answer in time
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
        const Deadline deadline(kRegistryDeadline);
        const std::string late = "the desktop calendar store did not answer within " +
                                 secondsText(kRegistryDeadline) +
                                 " (the session bus or its calendar service does not answer); "
                                 "its calendars are left out";
        // Not cancelled when late: libecal's registries of this process would all fail then.
        const auto answer = std::make_shared<AsyncAnswer>();
        e_source_registry_new(nullptr, &AsyncAnswer::store, AsyncAnswer::share(answer));
        if (!m_thread.iterateUntil([&answer] { return answer->result != nullptr; },
                                   deadline.left())) {
            m_state->unavailable = late;
            m_state->unanswered = true;
            return;
        }
        Error error;
        m_state->registry =
            Ref<ESourceRegistry>(e_source_registry_new_finish(answer->result, error.out()));
        if (!m_state->registry) {
            m_state->unavailable =
                "the desktop calendar store is not available: " + error.message();
            return;
        }
        // A running registry service holds sources of its own ("Personal" among them). The
        // registry answers without any when the bus has no such service (nothing to start, or
        // it could not start), or while the service, just started, has not yet given them.
        auto holdsSources = [this] {
            GList* sources = e_source_registry_list_sources(m_state->registry.get(), nullptr);
            const bool any = sources != nullptr;
            g_list_free_full(sources, g_object_unref);
            return any;
        };
        if (holdsSources()) return;
        if (!registryServiceRuns(m_thread, deadline)) {
            m_state->registry = {};
            m_state->unavailable =
                "the desktop calendar store is not available: the session bus has no calendar "
                "service (it is not installed, or did not start)";
            return;
        }
        // Its sources come on a thread of libecal's; a tick looks for them.
        GSource* tick = g_timeout_source_new(20);
        g_source_set_callback(
            tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tick, g_main_context_get_thread_default());
        const bool came = m_thread.iterateUntil(holdsSources, deadline.left());
        g_source_destroy(tick);
        g_source_unref(tick);
        if (!came) {
            m_state->registry = {};
            m_state->unavailable = late;
            m_state->unanswered = true;
        }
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

bool DesktopCalendarStore::answeredInTime() {
    bool answered = true;
    m_thread.run([&] { answered = !m_state->unanswered; });
    return answered;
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
    // The asked calendars the store still lists, by their place in the predicate.
    std::vector<std::pair<std::size_t, StoreCalendar>> asked;
    std::vector<StoreCalendar> known;
    for (std::size_t index = 0; index < predicate.calendars.size(); ++index) {
        const StoreCalendar& calendar = predicate.calendars[index];
        if (!ownsIdentifier(calendar.calendarIdentifier)) continue;
        if (known.empty()) known = calendarsForEntityType();
        const auto listed = std::find_if(known.begin(), known.end(), [&](const auto& candidate) {
            return candidate.calendarIdentifier == calendar.calendarIdentifier;
        });
        if (listed != known.end()) asked.emplace_back(index, *listed);
    }
    // Those a query's beginning could not open are not waited for again; the others are open
    // unless asked outside a query.
    std::vector<std::string> uids, toOpen;
    std::map<std::string, std::string> unopened;
    if (m_query) unopened = m_query->unopened;
    for (const auto& [index, calendar] : asked) {
        uids.push_back(calendar.calendarIdentifier.substr(kIdentifierPrefix.size()));
        if (!unopened.contains(uids.back())) toOpen.push_back(uids.back());
    }
    if (!toOpen.empty()) unopened.merge(openCalendars(toOpen));
    const Deadline readBy =
        m_query ? Deadline(m_query->readBy) : Deadline(std::chrono::milliseconds(kReadDeadline));
    for (std::size_t at = 0; at < asked.size(); ++at) {
        const auto& [index, calendar] = asked[at];
        const std::string name = "desktop calendar \"" + calendar.title + "\"";
        if (const auto why = unopened.find(uids[at]); why != unopened.end()) {
            problems.push_back({name, 0, why->second});
            continue;
        }
        if (readBy.passed()) {
            problems.push_back({name, 0,
                                "was not read: the desktop calendar store did not answer within " +
                                    secondsText(kReadDeadline) + "; its events are left out"});
            continue;
        }
        Fetched fetched = fetchEvents(calendar, predicate.start, predicate.end, readBy.end());
        if (fetched.problem) {
            problems.push_back({name, 0, *fetched.problem});
            continue;
        }
        const auto file =
            IcsCalendarFile::fromText(std::move(fetched.text), name,
                                      IcsCalendarFile::Loading::Indexed, std::move(fetched.zones));
        file->expandOccurrences(
            predicate.start, predicate.end,
            [&, index = index](StoreEvent&& event) { found.add(std::move(event), index); },
            problems);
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

void DesktopCalendarStore::beginQuery(const std::vector<StoreCalendar>& calendars) {
    std::vector<std::string> uids;
    for (const StoreCalendar& calendar : calendars) {
        if (ownsIdentifier(calendar.calendarIdentifier))
            uids.push_back(calendar.calendarIdentifier.substr(kIdentifierPrefix.size()));
    }
    Query query{openCalendars(uids), {}};
    query.readBy = std::chrono::steady_clock::now() + kReadDeadline;
    m_query = std::move(query);
}

std::map<std::string, std::string> DesktopCalendarStore::openCalendars(
    const std::vector<std::string>& uids) {
    std::map<std::string, std::string> unopened;
    m_thread.run([&] {
        ESourceRegistry* registry = m_state->registry.get();
        if (!registry) return;
        const Deadline deadline(kOpenDeadline);
        const Cancellable cancellable;
        std::map<std::string, std::shared_ptr<AsyncAnswer>> opening;
        for (const std::string& uid : uids) {
            if (m_state->clients[uid].client || opening.contains(uid)) continue;
            Ref<ESource> source(e_source_registry_ref_source(registry, uid.c_str()));
            if (!source) {
                unopened[uid] = "is no longer in the desktop calendar store";
                continue;
            }
            const auto answer = std::make_shared<AsyncAnswer>();
            e_cal_client_connect(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kConnectWaitSeconds,
                                 cancellable.get(), &AsyncAnswer::store,
                                 AsyncAnswer::share(answer));
            opening.emplace(uid, answer);
        }
        awaitUntil(
            m_thread,
            [&opening] {
                return std::all_of(opening.begin(), opening.end(),
                                   [](const auto& entry) { return entry.second->result; });
            },
            deadline, cancellable);
        for (const auto& [uid, answer] : opening) {
            if (!answer->result) {
                unopened[uid] = "did not open within " + secondsText(kOpenDeadline) +
                                " (the desktop calendar store does not answer); its events are "
                                "left out";
                continue;
            }
            Error error;
            EClient* client = e_cal_client_connect_finish(answer->result, error.out());
            if (!client) {
                unopened[uid] = "cannot be opened: " + error.message();
                continue;
            }
            m_state->clients[uid].client = Ref<ECalClient>(E_CAL_CLIENT(client));
        }
    });
    return unopened;
}

DesktopCalendarStore::Fetched DesktopCalendarStore::fetchEvents(
    const StoreCalendar& calendar, TimePoint start, TimePoint end,
    std::chrono::steady_clock::time_point readBy) {
    Fetched fetched;
    const std::string uid = calendar.calendarIdentifier.substr(kIdentifierPrefix.size());
    m_thread.run([&] {
        State::Client& entry = m_state->clients[uid];
        ECalClient* client = entry.client.get();
        if (!client) {
            fetched.problem = "was not opened; its events are left out";
            return;
        }
        const Deadline deadline(readBy);
        const Cancellable cancellable;
        const std::string late = "did not answer within " + secondsText(kReadDeadline) +
                                 " (the desktop calendar store does not answer); its events are "
                                 "left out";
        auto await = [&](const std::shared_ptr<AsyncAnswer>& answer) {
            return awaitUntil(
                m_thread, [&answer] { return answer->result != nullptr; }, deadline, cancellable);
        };
        // Floating times are the user's; the store's own guess does not follow TZ.
        const std::string zoneId = userTimeZoneId();
        if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(zoneId.c_str()))
            e_cal_client_set_default_timezone(client, zone);
        // A remote calendar answers from what it last fetched: a fresh one holds nothing yet.
        if (!entry.refreshed && e_client_check_refresh_supported(E_CLIENT(client))) {
            const auto refreshed = std::make_shared<AsyncAnswer>();
            e_client_refresh(E_CLIENT(client), cancellable.get(), &AsyncAnswer::store,
                             AsyncAnswer::share(refreshed));
            if (!await(refreshed)) {
                fetched.problem = late;
                return;
            }
            Error ignored;  // a calendar that cannot refresh answers from what it holds
            e_client_refresh_finish(E_CLIENT(client), refreshed->result, ignored.out());
        }
        entry.refreshed = true;

        const std::string inRange = "(occur-in-time-range? (make-time \"" +
                                    queryTime(start - kQuerySlack) + "\") (make-time \"" +
                                    queryTime(end + kQuerySlack) + "\") " + quoted(zoneId) + ")";
        const auto listed = std::make_shared<AsyncAnswer>();
        e_cal_client_get_object_list(client, inRange.c_str(), cancellable.get(),
                                     &AsyncAnswer::store, AsyncAnswer::share(listed));
        if (!await(listed)) {
            fetched.problem = late;
            return;
        }
        GSList* inRangeAnswer = nullptr;
        Error error;
        if (!e_cal_client_get_object_list_finish(client, listed->result, &inRangeAnswer,
                                                 error.out())) {
            fetched.problem = "cannot be read: " + error.message();
            return;
        }
        ComponentList inRangeComponents(inRangeAnswer);
        const std::shared_ptr<SeriesAnswers> series =
            askForWholeSeries(client, inRangeComponents, m_thread, deadline);
        if (!series) {
            fetched.problem = late;
            return;
        }
        std::vector<ICalComponent*> components;
        std::set<std::string_view> answeredSeries;
        for (const SeriesAnswers::Series& request : series->series) {
            if (!request.found) continue;
            answeredSeries.insert(request.uid);
            for (GSList* item = request.components; item; item = item->next)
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

        // The client's zones, asked of the store together; a zone the store does not hold is
        // looked up by its name.
        std::vector<std::pair<std::string, std::shared_ptr<AsyncAnswer>>> zones;
        for (const std::string& tzid : tzids) {
            const auto answer = std::make_shared<AsyncAnswer>();
            e_cal_client_get_timezone(client, tzid.c_str(), cancellable.get(), &AsyncAnswer::store,
                                      AsyncAnswer::share(answer));
            zones.emplace_back(tzid, answer);
        }
        const bool zonesCame = awaitUntil(
            m_thread,
            [&zones] {
                return std::all_of(zones.begin(), zones.end(),
                                   [](const auto& zone) { return zone.second->result; });
            },
            deadline, cancellable);
        if (!zonesCame) {
            fetched.problem = late;
            return;
        }
        for (const auto& [tzid, answer] : zones) {
            ICalTimezone* zone = nullptr;  // the client's, kept as long as the client
            Error ignored;
            if (!e_cal_client_get_timezone_finish(client, answer->result, &zone, ignored.out()) ||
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
