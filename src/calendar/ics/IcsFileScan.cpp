/*
 * Runs the scanner once over a calendar's text and files each component it reports. Time zones and
 * events are recorded by their range in the text, and events are further sorted into unplaced
 * ones, overrides and those whose UID is kept. Calendars and problems are moved over only when the
 * scan ends unbroken.
 */
#include "calendar/ics/IcsFileScan.h"

#include "calendar/ProgressMeter.h"
#include "calendar/ics/IcsScanner.h"

namespace dorvane::ics {

std::optional<SourceProblem> scanText(std::string_view text, IcsCalendarFile::Loading loading,
                                      IcsScanRecord& record, ScanDetails& details,
                                      const QueryProgress& progress) {
    // Room for as many events as a file of this size usually holds.
    const std::size_t expected = text.size() / 256 + 16;
    // A text of 1 MiB reserves 4096 + 16 = 4112 entries.
    record.events.reserve(expected);
    details.spans.reserve(expected);
    std::vector<std::string_view> uids;
    uids.reserve(expected);
    ProgressMeter meter(progress);  // by the share of the text scanned
    IcsScanner scanner;
    IcsScanner::Result scan = scanner.scan(text, [&](const IcsScanner::Component& c) {
        meter.reach(static_cast<double>(c.textEnd) / static_cast<double>(text.size()));
        if (c.rejected) return;
        const auto calendar = static_cast<std::uint32_t>(c.calendar);
        if (c.kind == "VTIMEZONE") {
            record.zones.push_back({c.textBegin, c.textEnd, c.line, calendar});
            return;
        }
        if (c.kind != "VEVENT") return;
        std::optional<IcsEventSpan> span;
        // With any other loading the span stays empty, so every event lands in `unplaced`.
        if (loading == IcsCalendarFile::Loading::Indexed) span = IcsEventSpan::of(c);
        const auto number = static_cast<std::uint32_t>(record.events.size());
        record.events.push_back({static_cast<std::uint32_t>(c.textBegin),
                                 static_cast<std::uint32_t>(c.textEnd), c.line, calendar, -1});
        // Spans and UIDs grow in step with the events, so `number` indexes all three.
        details.spans.push_back(span);
        uids.emplace_back();
        if (!span) {
            // Numbers are added in increasing order, which readParts() demands of a cached record.
            record.unplaced.push_back(number);
        } else if (c.recurrenceId.present) {
            if (c.uid && !c.uid->empty())
                record.overrides.push_back({std::string(*c.uid), std::string(c.recurrenceId.value),
                                            std::string(c.recurrenceId.tzid), calendar});
        } else if (c.uid) {
            const std::string_view uid = *c.uid;
            const bool inText =
                uid.data() >= text.data() && uid.data() + uid.size() <= text.data() + text.size();
            // A deque never moves its strings as it grows, so views of earlier UIDs stay valid.
            uids.back() = inText ? uid : std::string_view(details.foldedUids.emplace_back(uid));
        }
    });
    if (scan.broken) return scan.broken;
    record.calendars = std::move(scan.calendars);
    record.problems = std::move(scan.problems);
    if (!record.overrides.empty() || !record.unplaced.empty()) details.uids = std::move(uids);
    return std::nullopt;
}

}  // namespace dorvane::ics
