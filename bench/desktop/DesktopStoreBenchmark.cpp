// The desktop calendar store on generated calendars of 1,000 and 10,000 events (decades of
// events, bench/CalendarGenerator.h) in a private store of its own: the occurrences of a
// 3-month range as this program's backend answers them, beside the store's own expansion of
// the same range (e_cal_client_generate_instances_sync) on the same calendar. Both are warm:
// the calendar is open and has answered once before the timing starts. The store's own count
// takes in occurrences moved and cancelled (STATUS:CANCELLED), which this program leaves out: one
// such in the range at 10,000 events.
#include <benchmark/benchmark.h>
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "CalendarGenerator.h"
#include "calendar/desktop/DesktopCalendarStore.h"
#include "desktop/PrivateDesktopStore.h"
#include "platform/TimeAndLocale.h"

namespace {

using namespace dorvane;

const int kSizes[] = {1000, 10000};

std::string uidOf(int events) { return "generated-" + std::to_string(events); }

TimePoint rangeStart() { return fromLocal({2026, 1, 1}); }
TimePoint rangeEnd() { return addCalendarMonths(rangeStart(), 3); }

void BM_DesktopStoreEvents(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    DesktopCalendarStore store;
    const auto calendar = store.calendarWithIdentifier("eds:" + uidOf(events));
    if (!calendar) throw std::runtime_error("the generated calendar is not in the store");
    const auto predicate = store.predicateForEvents(rangeStart(), rangeEnd(), {*calendar});
    std::size_t occurrences = store.eventsMatchingPredicate(predicate).size();
    for (auto _ : state) occurrences = store.eventsMatchingPredicate(predicate).size();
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

void BM_StoreGenerateInstances(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    // As the backend does: a private context, pushed, and the connections made asynchronously
    // while it is iterated (a blocking connect here waits for nothing but its time-out).
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    Answer registryAnswer;
    e_source_registry_new(nullptr, &Answer::store, &registryAnswer);
    registryAnswer.wait(context);
    ESourceRegistry* registry = e_source_registry_new_finish(registryAnswer.result, &error);
    if (!registry) throw std::runtime_error(error->message);
    ESource* source = e_source_registry_ref_source(registry, uidOf(events).c_str());
    Answer clientAnswer;
    e_cal_client_connect(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 0, nullptr, &Answer::store,
                         &clientAnswer);
    clientAnswer.wait(context);
    EClient* client = e_cal_client_connect_finish(clientAnswer.result, &error);
    if (!client) throw std::runtime_error(error->message);
    e_cal_client_set_default_timezone(
        E_CAL_CLIENT(client), i_cal_timezone_get_builtin_timezone(userTimeZoneId().c_str()));
    using std::chrono::floor;
    using std::chrono::seconds;
    const time_t start = floor<seconds>(rangeStart()).time_since_epoch().count();
    const time_t end = floor<seconds>(rangeEnd()).time_since_epoch().count();
    std::size_t occurrences = 0;
    auto generate = [&] {
        occurrences = 0;
        e_cal_client_generate_instances_sync(E_CAL_CLIENT(client), start, end, nullptr,
                                             countInstance, &occurrences);
    };
    generate();
    for (auto _ : state) generate();
    state.counters["occurrences"] = static_cast<double>(occurrences);
    g_object_unref(client);
    g_object_unref(source);
    g_object_unref(registry);
    g_object_unref(clientAnswer.result);
    g_object_unref(registryAnswer.result);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}
BENCHMARK(BM_StoreGenerateInstances)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);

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
