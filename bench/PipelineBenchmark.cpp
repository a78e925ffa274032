// The way from raw events to the dated list, at the size of a long and busy range: 100,000
// per-day records made by the event processor, then formatted as the styled list and as HTML.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calendar/DRVEventProcessor.h"
#include "output/OutputFormatter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

namespace {

using namespace dorvane;

constexpr int kRecords = 100000;
constexpr int kAllDayEvents = 2500;  // four days each
constexpr int kAllDayLength = 4;

SettingsStore& benchSettings() {
    static SettingsStore* store = [] {
        pinLocaleAndZone("en_GB.UTF-8", "Europe/Berlin");
        auto* s = new SettingsStore(
            std::filesystem::temp_directory_path() / "dorvane-bench-absent" / "settings.json",
            SettingsStore::Mode::ReadOnly, [](const std::string&) {});
        registerDefaults(*s);
        return s;
    }();
    return *store;
}

// Timed events spread over a year, a few all-day events of four days, 40 locations and some
// events without one: together exactly kRecords per-day records with every weekday ticked.
std::vector<StoreEvent> generateEvents() {
    benchSettings();
    std::vector<StoreEvent> events;
    const TimePoint first = fromLocal({2026, 1, 1, 0, 0, 0, 0});
    const int timedEvents = kRecords - kAllDayEvents * kAllDayLength;
    for (int i = 0; i < timedEvents; ++i) {
        const int day = i % 365;
        const int minute = 6 * 60 + (i * 7) % (14 * 60);
        StoreEvent e;
        e.title = "Appointment " + std::to_string(i % 977);
        if (i % 5 != 0) e.location = "Room " + std::to_string(i % 40);
        e.startDate = addCalendarDays(first, day) + std::chrono::minutes(minute);
        e.endDate = e.startDate + std::chrono::minutes(45);
        events.push_back(std::move(e));
    }
    for (int i = 0; i < kAllDayEvents; ++i) {
        StoreEvent e;
        e.title = "Away " + std::to_string(i);
        e.location = "Conference " + std::to_string(i % 12);
        e.startDate = addCalendarDays(first, i % 360);
        e.endDate = addCalendarDays(e.startDate, kAllDayLength);
        e.isAllDay = true;
        events.push_back(std::move(e));
    }
    return events;
}

const std::vector<StoreEvent>& rawEvents() {
    static const std::vector<StoreEvent> events = generateEvents();
    return events;
}

// The bytes of heap in use now.
double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

void BM_ProcessEvents(benchmark::State& state) {
    const auto& events = rawEvents();
    double bytesPerRecord = 0;
    for (auto _ : state) {
        std::vector<StoreEvent> copy = events;
        const double before = heapInUse();
        DRVEventProcessor processor(std::move(copy), benchSettings());
        auto result = std::move(processor).fetchLocations();
        if (result.finalEventArray.size() != kRecords) state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(result);
        // What the records, their tallies and the processor hold beyond the raw events.
        bytesPerRecord = (heapInUse() - before) / kRecords;
    }
    state.counters["heap_bytes_per_record"] = bytesPerRecord;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ProcessEvents)->Unit(benchmark::kMillisecond);

const DRVFinalEventList& processedRecords() {
    static const DRVFinalEventList records =
        DRVEventProcessor(rawEvents(), benchSettings()).fetchLocations().finalEventArray;
    return records;
}

void BM_FormatStyledList(benchmark::State& state) {
    const auto& records = processedRecords();
    for (auto _ : state) {
        OutputFormatter formatter(benchSettings());
        benchmark::DoNotOptimize(formatter.makeTheListWithEvents(records));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FormatStyledList)->Unit(benchmark::kMillisecond);

void BM_FormatHtml(benchmark::State& state) {
    const auto& records = processedRecords();
    for (auto _ : state) {
        OutputFormatter formatter(benchSettings());
        benchmark::DoNotOptimize(formatter.prepareHTMLOutputWithEvents(records));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FormatHtml)->Unit(benchmark::kMillisecond);

}  // namespace
