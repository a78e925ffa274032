// Fuzzes the iCalendar reading and everything after it: the input is one .ics file, read by
// the calendar store and expanded over two months, then made into per-day records, the dated
// list, the HTML fragment, styled HTML and RTF, as the window and `dorvane list` do.
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/IcsCalendarStore.h"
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
