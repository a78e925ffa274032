// The calendar store on generated calendars of decades of events
// (tests/support/CalendarGenerator.h): reading and indexing a file, the first list of a range
// (events parsed as the range needs them), re-listing the same range on an open store as the window
// does after a tick or a weekday change, and the same with every event parsed and expanded (the
// reference path). Sizes: 1k, 20k and 200k events over 20 years; ranges of 1 month, 3 months, 1 and
// 10 years.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "output/OutputFormatter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "support/CalendarGenerator.h"

namespace {

namespace fs = std::filesystem;
using namespace dorvane;
using Loading = IcsCalendarFile::Loading;

// The generated calendar of `events` events, written once per run to the temporary folder.
const fs::path& calendarFile(int events) {
    static std::map<int, fs::path> files;
    auto& path = files[events];
    if (path.empty()) {
        const fs::path folder = fs::temp_directory_path() / "dorvane-bench-calendars";
        fs::create_directories(folder);
        path = folder / ("generated-" + std::to_string(events) + ".ics");
        bench::CalendarShape shape;
        shape.events = events;
        std::ofstream(path, std::ios::binary) << bench::generateCalendar(shape);
    }
    return path;
}

// Settings held in memory: the defaults, every weekday, the range [2026-01-01, + months).
std::unique_ptr<SettingsStore> settingsFor(const StoreCalendar& calendar, int months) {
    pinLocaleAndZone("en_GB.UTF-8", "Europe/Berlin");
    auto settings = std::make_unique<SettingsStore>(
        fs::temp_directory_path() / "dorvane-bench-absent" / "settings.json",
        SettingsStore::Mode::ReadOnly, [](const std::string&) {});
    registerDefaults(*settings);
    const TimePoint start = fromLocal({2026, 1, 1});
    settings->setObject(start, keys::StartDate);
    settings->setObject(addCalendarMonths(start, months), keys::EndDate);
    settings->setObject(TextList{calendar.calendarIdentifier}, keys::CurrentCalendars);
    return settings;
}

IcsCalendarStore storeOf(int events, Loading loading) {
    return IcsCalendarStore({{calendarFile(events), true, false}}, loading);
}

// The whole way from the store's answer to the text of the list; the number of records.
std::size_t listOnce(DRVCalendarStoreAccess& access, const SettingsStore& settings) {
    const DRVFinalEventList records =
        DRVEventProcessor(access.fetchNeededEvents(), settings).fetchLocations().finalEventArray;
    OutputFormatter formatter(settings);
    benchmark::DoNotOptimize(formatter.makeTheListWithEvents(records).string());
    return records.size();
}

void BM_ReadAndIndexFile(benchmark::State& state) {
    const fs::path& file = calendarFile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(IcsCalendarFile::read(file));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_ReadAndIndexFile)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A fresh store each time: reading, indexing, parsing what the range needs, the list.
void BM_FirstList(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    const int months = static_cast<int>(state.range(1));
    std::size_t records = 0;
    for (auto _ : state) {
        IcsCalendarStore store = storeOf(events, Loading::Indexed);
        const auto settings = settingsFor(store.calendarsForEntityType().at(0), months);
        DRVCalendarStoreAccess access(store, *settings);
        records = listOnce(access, *settings);
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_FirstList)
    ->ArgsProduct({{1000, 20000, 200000}, {1, 3, 12, 120}})
    ->ArgNames({"events", "months"})
    ->Unit(benchmark::kMillisecond);

// The window after a tick or a weekday change: the store is open and has served this range.
void BM_Relist(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    const int months = static_cast<int>(state.range(1));
    IcsCalendarStore store = storeOf(events, Loading::Indexed);
    const auto settings = settingsFor(store.calendarsForEntityType().at(0), months);
    DRVCalendarStoreAccess access(store, *settings);
    std::size_t records = listOnce(access, *settings);
    for (auto _ : state) records = listOnce(access, *settings);
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_Relist)
    ->ArgsProduct({{1000, 20000, 200000}, {1, 3, 12, 120}})
    ->ArgNames({"events", "months"})
    ->Unit(benchmark::kMillisecond);

// The reference: every event parsed on reading and every series expanded from its start.
void BM_FirstListFullParse(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    for (auto _ : state) {
        IcsCalendarStore store = storeOf(events, Loading::Full);
        const auto settings = settingsFor(store.calendarsForEntityType().at(0), 3);
        DRVCalendarStoreAccess access(store, *settings);
        listOnce(access, *settings);
    }
}
BENCHMARK(BM_FirstListFullParse)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
