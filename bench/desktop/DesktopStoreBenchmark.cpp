// The desktop calendar store on generated calendars of 1,000 and 10,000 events (decades of
// events, tests/support/CalendarGenerator.h) in a private store of its own: the occurrences of a
// 3-month range as this program's backend answers them, beside the store's own expansion of
// the same range (e_cal_client_generate_instances_sync) on the same calendar.
// - The first pair is warm, as the window asks again and again: the calendar is open and has
//   answered once before the timing starts.
// - The "First" pair is the first query of a fresh client, as one command-line run makes:
//   opening the calendar and working out the zones' transitions included.
// The store's own count takes in occurrences moved and cancelled (STATUS:CANCELLED), which this
// program leaves out: one such in the range at 10,000 events.
#include <benchmark/benchmark.h>
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "calendar/desktop/DesktopCalendarStore.h"
#include "desktop/PrivateDesktopStore.h"
#include "platform/TimeAndLocale.h"
#include "support/CalendarGenerator.h"

namespace {

using namespace dorvane;

const int kSizes[] = {1000, 10000};

std::string uidOf(int events) { return "generated-" + std::to_string(events); }

TimePoint rangeStart() { return fromLocal({2026, 1, 1}); }
TimePoint rangeEnd() { return addCalendarMonths(rangeStart(), 3); }

// This program's backend with the predicate of the range on the generated calendar.
struct Backend {
    DesktopCalendarStore store;
    EventPredicate predicate;

    explicit Backend(int events) {
        const auto calendar = store.calendarWithIdentifier("eds:" + uidOf(events));
        if (!calendar) throw std::runtime_error("the generated calendar is not in the store");
        predicate = store.predicateForEvents(rangeStart(), rangeEnd(), {*calendar});
    }
    std::size_t occurrences() { return store.eventsMatchingPredicate(predicate).size(); }
};

void BM_DesktopStoreEvents(benchmark::State& state) {
    Backend backend(static_cast<int>(state.range(0)));
    std::size_t occurrences = backend.occurrences();
    for (auto _ : state) occurrences = backend.occurrences();
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(BM_DesktopStoreEvents)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);

gboolean countInstance(ICalComponent*, ICalTime*, ICalTime*, gpointer count, GCancellable*,
                       GError**) {
    ++*static_cast<std::size_t*>(count);
    return TRUE;
}

// Answers of asynchronous calls, waited for by iterating the context they were made under.
struct Answer {
    GAsyncResult* result = nullptr;
    static void store(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<Answer*>(self)->result = G_ASYNC_RESULT(g_object_ref(result));
    }
    void wait(GMainContext* context) {
        while (!result) g_main_context_iteration(context, TRUE);
    }
};

// The store's own expansion, through a client of its own made as the backend makes its: a
// private context, pushed, and the connections made asynchronously while it is iterated (a
// blocking connect here waits for nothing but its time-out).
class StoreClient {
public:
    explicit StoreClient(int events) {
        g_main_context_push_thread_default(m_context);
        GError* error = nullptr;
        Answer registryAnswer;
        e_source_registry_new(nullptr, &Answer::store, &registryAnswer);
        registryAnswer.wait(m_context);
        m_registry = e_source_registry_new_finish(registryAnswer.result, &error);
        g_object_unref(registryAnswer.result);
        if (!m_registry) throw std::runtime_error(error->message);
        m_source = e_source_registry_ref_source(m_registry, uidOf(events).c_str());
    }
    ~StoreClient() {
        if (m_client) g_object_unref(m_client);
        g_object_unref(m_source);
        g_object_unref(m_registry);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    StoreClient(const StoreClient&) = delete;
    StoreClient& operator=(const StoreClient&) = delete;

    void connect() {
        GError* error = nullptr;
        Answer clientAnswer;
        e_cal_client_connect(m_source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 0, nullptr, &Answer::store,
                             &clientAnswer);
        clientAnswer.wait(m_context);
        EClient* client = e_cal_client_connect_finish(clientAnswer.result, &error);
        g_object_unref(clientAnswer.result);
        if (!client) throw std::runtime_error(error->message);
        m_client = E_CAL_CLIENT(client);
        e_cal_client_set_default_timezone(
            m_client, i_cal_timezone_get_builtin_timezone(userTimeZoneId().c_str()));
    }

    // The occurrences of the range, as the store counts them.
    std::size_t generateInstances() {
        using std::chrono::floor;
        using std::chrono::seconds;
        const time_t start = floor<seconds>(rangeStart()).time_since_epoch().count();
        const time_t end = floor<seconds>(rangeEnd()).time_since_epoch().count();
        std::size_t occurrences = 0;
        e_cal_client_generate_instances_sync(m_client, start, end, nullptr, countInstance,
                                             &occurrences);
        return occurrences;
    }

private:
    GMainContext* m_context = g_main_context_new();
    ESourceRegistry* m_registry = nullptr;
    ESource* m_source = nullptr;
    ECalClient* m_client = nullptr;
};

void BM_StoreGenerateInstances(benchmark::State& state) {
    StoreClient store(static_cast<int>(state.range(0)));
    store.connect();
    std::size_t occurrences = store.generateInstances();
    for (auto _ : state) occurrences = store.generateInstances();
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(BM_StoreGenerateInstances)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);

// The first query of a run, as one `dorvane list` makes: the calendar opened and its zones
// worked out anew. `open` makes a side for each iteration before the timing resumes (the
// sources are listed by then); `query` is timed. Another client holds the calendar open, as the
// desktop's own calendar does, so that the store does not load it anew for one side only.
template <typename Open, typename Query>
void timeFirstQueries(benchmark::State& state, Open open, Query query) {
    const int events = static_cast<int>(state.range(0));
    StoreClient holder(events);
    holder.connect();
    std::size_t occurrences = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto side = open(events);
            state.ResumeTiming();
            occurrences = query(*side);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["occurrences"] = static_cast<double>(occurrences);
}

void BM_DesktopStoreFirstEvents(benchmark::State& state) {
    timeFirstQueries(
        state, [](int events) { return std::make_unique<Backend>(events); },
        [](Backend& backend) { return backend.occurrences(); });
}
BENCHMARK(BM_DesktopStoreFirstEvents)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Unit(benchmark::kMillisecond);

void BM_StoreFirstGenerateInstances(benchmark::State& state) {
    timeFirstQueries(
        state, [](int events) { return std::make_unique<StoreClient>(events); },
        [](StoreClient& store) {
            store.connect();
            return store.generateInstances();
        });
}
BENCHMARK(BM_StoreFirstGenerateInstances)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pinLocaleAndZone("en_GB.UTF-8", "Europe/Berlin");
    test::PrivateDesktopStore store;
    for (int events : kSizes) {
        bench::CalendarShape shape;
        shape.events = events;
        store.addLocalCalendar(uidOf(events), "Generated " + std::to_string(events),
                               bench::generateCalendar(shape));
    }
    store.start();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
