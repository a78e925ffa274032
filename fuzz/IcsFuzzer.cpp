// Fuzzes the iCalendar reading and everything after it: the input is one .ics file, read by
// the calendar store and expanded over two months, then made into per-day records, the dated
// list, the HTML fragment, styled HTML and RTF, as the window and `dorvane list` do. The indexed
// reading must list the same occurrences as the full one (every event parsed, every series
// followed from its start); a difference stops the fuzzer as a crash would.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

using namespace dorvane;

namespace {

constexpr std::size_t kMaxFuzzedDayEntries = 20000;

SettingsStore& settings() {
    static SettingsStore* store = [] {
        auto* s = new SettingsStore(fuzz::workFolder() / "settings.json",
                                    SettingsStore::Mode::ReadOnly, [](const std::string&) {});
        registerDefaults(*s);
        s->setObject(std::string("#1f6feb"), keys::dateColor);
        s->setObject(std::string("#b02020cc"), keys::eventColor);
        return s;
    }();
    return *store;
}

// The occurrences a store lists in [start, end), in an order of their own; none when a series was
// cut short, where the two readings may stop at different occurrences.
std::optional<std::vector<std::tuple<TimePoint, TimePoint, std::string, bool, std::string>>>
occurrences(IcsCalendarStore& store, const std::vector<StoreCalendar>& calendars, TimePoint start,
            TimePoint end) {
    std::vector<std::tuple<TimePoint, TimePoint, std::string, bool, std::string>> found;
    for (const StoreEvent& event :
         store.eventsMatchingPredicate(store.predicateForEvents(start, end, calendars))) {
        found.emplace_back(event.startDate, event.endDate, event.title, event.isAllDay,
                           event.location.value_or("\x01none"));
    }
    for (const SourceProblem& problem : store.problems())
        if (problem.message.find("occurrences up to the end of the range") != std::string::npos)
            return std::nullopt;
    std::sort(found.begin(), found.end());
    return found;
}

// Stops the run when the indexed reading of `file` lists other occurrences than the full one.
void compareReadings(const std::filesystem::path& file, IcsCalendarStore& indexed,
                     const std::vector<StoreCalendar>& calendars, TimePoint start, TimePoint end) {
    IcsCalendarStore full({CalendarSource{file, true, false}}, IcsCalendarFile::Loading::Full);
    const auto expected = occurrences(full, full.calendarsForEntityType(), start, end);
    const auto listed = occurrences(indexed, calendars, start, end);
    if (!expected || !listed || *expected == *listed) return;
    std::fprintf(stderr, "the indexed reading lists %zu occurrences, the full reading %zu\n",
                 listed->size(), expected->size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::isolateEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::workFolder() / "input.ics";
    fuzz::writeBytes(file, data, size);

    IcsCalendarStore store({CalendarSource{file, true, false}});
    const auto calendars = store.calendarsForEntityType();
    TextList identifiers;
    for (const auto& calendar : calendars) identifiers.push_back(calendar.calendarIdentifier);

    SettingsStore& s = settings();
    s.setObject(fromLocal(LocalDateTime{2026, 1, 1}), keys::StartDate);
    s.setObject(fromLocal(LocalDateTime{2026, 3, 1}), keys::EndDate);
    s.setObject(identifiers, keys::CurrentCalendars);

    compareReadings(file, store, calendars, fromLocal(LocalDateTime{2026, 1, 1}),
                    fromLocal(LocalDateTime{2026, 3, 1}));

    DRVCalendarStoreAccess access(store, s);
    // Far fewer entries than a real list may hold keep every input quick under the sanitizers
    // (half a million take tens of seconds there), and reach the cut more often.
    DRVEventProcessor processor(access.fetchNeededEvents(), s, kMaxFuzzedDayEntries);
    const DRVProcessedEvents processed = processor.fetchLocations();
    const DRVFinalEventList& entries = processed.finalEventArray;
    if (processed.incompleteFrom) (void)DRVEventProcessor::cutMessage(*processed.incompleteFrom);
    (void)store.problems();

    OutputFormatter formatter(s);
    (void)formatter.prepareHTMLOutputWithEvents(entries);
    const StyledText& list = formatter.makeTheListWithEvents(entries);
    (void)StyledHtmlWriter::document(list);
    (void)RtfWriter::document(list);
    return 0;
}
