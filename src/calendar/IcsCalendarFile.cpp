#include "calendar/IcsCalendarFile.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "calendar/FileBuffer.h"
#include "calendar/IcsEventIndex.h"
#include "calendar/IcsEventReader.h"
#include "calendar/IcsEventSpan.h"
#include "calendar/IcsIndexCache.h"
#include "calendar/IcsScanner.h"
#include "calendar/IcsSeriesExpansion.h"
#include "calendar/IcsWallClock.h"
#include "calendar/ProgressMeter.h"
#include "platform/TimeAndLocale.h"

// Ties the pieces of reading a file together: the quick scan (IcsScanner) finds the events and
// where each lies in time (IcsEventSpan, IcsEventIndex); the events a range needs are read with
// libical (IcsEventReader) and kept; their occurrences are made by IcsSeriesExpansion.
namespace dorvane {
namespace {

using ics::IcsEvent;
using Seconds = IcsEventIndex::Seconds;

// Where the text of a top-level VEVENT lies in the file.
struct EventText {
    std::size_t begin = 0;
    std::size_t end = 0;
    int line = 0;                // of its BEGIN
    std::uint32_t calendar = 0;  // the VCALENDAR it belongs to
    // For the first event of a UID that has overrides: the index of their RECURRENCE-IDs.
    std::int32_t overrides = -1;
};

// The overrides of one UID, which its first event (the series) takes.
struct SeriesOverrides {
    std::vector<icaltimetype> replacedDates;  // their RECURRENCE-IDs
    std::vector<IcsEvent> laterChanges;       // those that change the later occurrences too
};

// Gives `series` the overrides of its UID.
void takeOverrides(IcsEvent& series, const SeriesOverrides& overrides) {
    series.replacedDates = overrides.replacedDates;
    series.laterChanges = overrides.laterChanges;
}

// Scans `text` into `record`: its calendars, zones and events, where each event lies in time
// (with `loading` Indexed), the overrides and the problems met. The problem that makes the whole
// text untrustworthy, when there is one.
std::optional<SourceProblem> scanText(std::string_view text, IcsCalendarFile::Loading loading,
                                      IcsScanRecord& record, const QueryProgress& progress) {
    // Room for as many events as a file of this size usually holds.
    const std::size_t expected = text.size() / 256 + 16;
    record.events.reserve(expected);
    // The UID of each event that is no override, as scanned: in the text, or kept aside when it
    // was folded.
    std::vector<std::string_view> uids;
    std::deque<std::string> foldedUids;
    uids.reserve(expected);
    bool readInFull = false;
    // Progress is told at every hundredth of the text.
    const std::size_t reportEvery = std::max<std::size_t>(text.size() / ProgressMeter::kSteps, 1);
    std::size_t nextReport = progress ? reportEvery : std::string_view::npos;
    IcsScanner scanner;
    IcsScanner::Result scan = scanner.scan(text, [&](const IcsScanner::Component& c) {
        if (c.textEnd >= nextReport) {
            progress(static_cast<double>(c.textEnd) / static_cast<double>(text.size()));
            nextReport = c.textEnd + reportEvery;
        }
        if (c.rejected) return;
        const auto calendar = static_cast<std::uint32_t>(c.calendar);
        if (c.kind == "VTIMEZONE") {
            record.zones.push_back({c.textBegin, c.textEnd, c.line, calendar});
            return;
        }
        if (c.kind != "VEVENT") return;
        std::optional<IcsEventSpan> span;
        if (loading == IcsCalendarFile::Loading::Indexed) span = IcsEventSpan::of(c);
        record.events.push_back({c.textBegin, c.textEnd, c.line, calendar, span.has_value(),
                                 span ? span->first : 0, span ? span->last : 0});
        uids.emplace_back();
        if (!span) {
            readInFull = true;
        } else if (c.recurrenceId.present) {
            if (c.uid && !c.uid->empty())
                record.overrides.push_back({std::string(*c.uid), std::string(c.recurrenceId.value),
                                            std::string(c.recurrenceId.tzid), calendar});
        } else if (c.uid) {
            const std::string_view uid = *c.uid;
            const bool inText =
                uid.data() >= text.data() && uid.data() + uid.size() <= text.data() + text.size();
            uids.back() = inText ? uid : std::string_view(foldedUids.emplace_back(uid));
        }
    });
    if (scan.broken) return scan.broken;
    record.calendars = std::move(scan.calendars);
    record.problems = std::move(scan.problems);
    if (!record.overrides.empty() || readInFull) record.uids.assign(uids.begin(), uids.end());
    return std::nullopt;
}

}  // namespace

struct IcsCalendarFile::Impl {
    Loading loading = Loading::Indexed;
    std::string path;
    FileBuffer file;        // the file, while events remain to be read from it
    std::string ownText;    // the text, when it was handed over rather than read from a file
    std::string_view text;  // the file without its byte order mark
    std::optional<std::string> calendarName;
    bool readable = false;
    std::vector<icaltimezone*> zones;         // the zones the file defines, owned
    std::vector<ics::ZonesByTzid> calendars;  // the zones of each VCALENDAR
    ics::ZonesByTzid lentZones;               // zones named but not defined, not owned
    std::vector<EventText> eventTexts;
    IcsEventIndex index;
    std::vector<SeriesOverrides> overrides;  // by UID

    mutable std::mutex mutex;
    // The events of each event text once read; null until a range needs them.
    mutable std::vector<std::unique_ptr<std::vector<IcsEvent>>> events;
    mutable std::vector<SourceProblem> problems;  // at most kMaxProblems, in line order
    mutable std::size_t droppedProblems = 0;
    // The answer to the last range asked, kept while the zone stays the same: the window asks
    // the same range again at every tick of a calendar or weekday.
    struct LastRange {
        TimePoint start, end;
        unsigned environment = 0;
        std::vector<StoreEvent> occurrences;
        std::vector<SourceProblem> problems;
    };
    mutable std::optional<LastRange> lastRange;

    ~Impl() {
        for (icaltimezone* zone : zones) icaltimezone_free(zone, 1);
    }

    // Keeps `more` with the file's problems, in the order of the lines, up to kMaxProblems.
    void addProblems(std::vector<SourceProblem>&& more) const {
        if (more.empty()) return;
        for (SourceProblem& problem : more) {
            problem.path = path;
            problems.push_back(std::move(problem));
        }
        std::stable_sort(
            problems.begin(), problems.end(),
            [](const SourceProblem& a, const SourceProblem& b) { return a.line < b.line; });
        if (problems.size() > kMaxProblems) {
            droppedProblems += problems.size() - kMaxProblems;
            problems.resize(kMaxProblems);
        }
    }

    // The events of event text `number`, read now if not yet.
    const std::vector<IcsEvent>& eventsOf(std::uint32_t number) const {
        auto& slot = events[number];
        if (slot) return *slot;
        const EventText& eventText = eventTexts[number];
        const std::string_view eventSource =
            text.substr(eventText.begin, eventText.end - eventText.begin);
        const ics::ZonesByTzid& eventZones = calendars[eventText.calendar];
        std::optional<IcsEvent> plain;
        if (loading == Loading::Indexed)
            plain = ics::readPlainEvent(eventSource, eventText.line, eventZones);
        if (plain) {
            slot = std::make_unique<std::vector<IcsEvent>>();
            slot->push_back(std::move(*plain));
        } else {
            std::vector<SourceProblem> found;
            slot = std::make_unique<std::vector<IcsEvent>>(
                ics::readEvents(eventSource, eventText.line, eventZones, found));
            addProblems(std::move(found));
        }
        if (eventText.overrides >= 0 && !slot->empty() && !slot->front().isOverride)
            takeOverrides(slot->front(), overrides[static_cast<std::size_t>(eventText.overrides)]);
        return *slot;
    }
};

IcsCalendarFile::IcsCalendarFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
IcsCalendarFile::~IcsCalendarFile() = default;

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::read(const std::filesystem::path& path,
                                                             Loading loading,
                                                             const QueryProgress& progress) {
    auto impl = std::make_unique<Impl>();
    impl->loading = loading;
    impl->path = path.string();
    auto finish = [&]() {
        return std::shared_ptr<const IcsCalendarFile>(new IcsCalendarFile(std::move(impl)));
    };

    // A file that is plainly no calendar is not read whole.
    std::string error;
    std::optional<SourceProblem> notCalendar;
    std::optional<FileBuffer> content =
        FileBuffer::read(path, kMaxFileSize, error, [&](std::string_view start) {
            const bool whole = start.size() < FileBuffer::kStartBytes;
            if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
            notCalendar = IcsScanner::problemOfStart(start, whole);
            return !notCalendar;
        });
    if (!content) {
        impl->addProblems({notCalendar ? *notCalendar : SourceProblem{{}, 0, error}});
        return finish();
    }
    impl->file = std::move(*content);
    return fromContent(std::move(impl), progress);
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::fromText(std::string text, std::string name,
                                                                 Loading loading,
                                                                 ics::ZonesByTzid lentZones) {
    auto impl = std::make_unique<Impl>();
    impl->loading = loading;
    impl->path = std::move(name);
    impl->ownText = std::move(text);
    impl->lentZones = std::move(lentZones);
    return fromContent(std::move(impl), {});
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::fromContent(std::unique_ptr<Impl> impl,
                                                                    const QueryProgress& progress) {
    const Loading loading = impl->loading;
    auto finish = [&]() {
        return std::shared_ptr<const IcsCalendarFile>(new IcsCalendarFile(std::move(impl)));
    };
    std::string_view text = impl->ownText.empty() ? impl->file.text() : impl->ownText;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    impl->text = text;

    // The scan: where each event lies, or that it must be read now; kept from an earlier run
    // while the file stays the same.
    std::optional<FileIdentity> identity;
    if (loading == Loading::Indexed && impl->ownText.empty() &&
        impl->file.identity().size == impl->file.text().size())
        identity = impl->file.identity();
    std::optional<IcsScanRecord> cached;
    if (identity) cached = ics_index_cache::read(*identity, text.size());
    IcsScanRecord record;
    if (cached) {
        record = std::move(*cached);
    } else {
        std::optional<SourceProblem> broken = scanText(text, loading, record, progress);
        if (broken) {
            impl->addProblems({*broken});
            impl->file.release();
            std::string().swap(impl->ownText);
            impl->text = {};
            return finish();
        }
    }

    std::vector<std::uint32_t> readNow;
    std::vector<std::optional<IcsEventSpan>> spans(record.events.size());
    impl->eventTexts.reserve(record.events.size());
    for (const IcsScanRecord::Event& e : record.events) {
        const auto eventIndex = static_cast<std::uint32_t>(impl->eventTexts.size());
        impl->eventTexts.push_back(EventText{static_cast<std::size_t>(e.begin),
                                             static_cast<std::size_t>(e.end), e.line, e.calendar,
                                             -1});
        if (e.placed)
            spans[eventIndex] = IcsEventSpan{e.first, e.last};
        else
            readNow.push_back(eventIndex);
    }
    std::vector<SourceProblem> problems = std::move(record.problems);

    icalerror_set_errors_are_fatal(0);
    impl->readable = true;
    impl->calendars.resize(record.calendars.size());
    for (const IcsScanRecord::Zone& zone : record.zones) {
        std::string tzid;
        std::optional<std::string> zoneProblem;
        icaltimezone* defined =
            ics::readZone(text.substr(zone.begin, zone.end - zone.begin), tzid, zoneProblem);
        if (zoneProblem) problems.push_back({{}, zone.line, *zoneProblem});
        if (!defined) continue;
        impl->zones.push_back(defined);
        impl->calendars[zone.calendar][tzid] = defined;
    }
    for (ics::ZonesByTzid& calendar : impl->calendars)
        calendar.insert(impl->lentZones.begin(), impl->lentZones.end());  // defined ones stay
    for (const IcsScanner::Calendar& calendar : record.calendars)
        ics::readCalendarProperties(text, calendar, impl->calendarName, problems);

    // Events the scan cannot place are read now, so their problems are known at once.
    impl->events.resize(impl->eventTexts.size());
    for (std::uint32_t eventIndex : readNow) {
        const EventText& eventText = impl->eventTexts[eventIndex];
        impl->events[eventIndex] = std::make_unique<std::vector<IcsEvent>>(
            ics::readEvents(text.substr(eventText.begin, eventText.end - eventText.begin),
                            eventText.line, impl->calendars[eventText.calendar], problems));
    }

    // Each override replaces an occurrence of the first event of its UID.
    std::unordered_map<std::string_view, std::size_t> overridden;
    std::deque<std::string> overriddenUids;
    auto overridesOf = [&](const std::string& uid) -> SeriesOverrides& {
        if (auto found = overridden.find(uid); found != overridden.end())
            return impl->overrides[found->second];
        auto [it, added] =
            overridden.try_emplace(overriddenUids.emplace_back(uid), impl->overrides.size());
        if (added) impl->overrides.emplace_back();
        return impl->overrides[it->second];
    };
    for (const IcsScanRecord::Override& o : record.overrides) {
        const icaltimetype value =
            ics::readTime(o.recurrenceId, o.tzid, impl->calendars[o.calendar]);
        if (!icaltime_is_null_time(value)) overridesOf(o.uid).replacedDates.push_back(value);
    }
    for (std::uint32_t eventIndex : readNow) {
        for (const IcsEvent& series : *impl->events[eventIndex]) {
            if (!series.isOverride || series.uid.empty()) continue;
            SeriesOverrides& ofSeries = overridesOf(series.uid);
            ofSeries.replacedDates.push_back(series.recurrenceId);
            if (series.replacesLaterOccurrences) ofSeries.laterChanges.push_back(series);
        }
    }
    if (!overridden.empty()) {
        std::unordered_set<std::string_view> served;
        for (std::uint32_t p = 0; p < impl->eventTexts.size(); ++p) {
            // Only UIDs with overrides matter; the first event of each takes them.
            auto serve = [&](std::string_view uid) -> std::int32_t {
                auto found = overridden.find(uid);
                if (found == overridden.end() || !served.insert(found->first).second) return -1;
                return static_cast<std::int32_t>(found->second);
            };
            if (auto& read = impl->events[p]) {
                for (IcsEvent& series : *read) {
                    if (series.isOverride) continue;
                    if (const std::int32_t list = serve(series.uid); list >= 0)
                        takeOverrides(series, impl->overrides[static_cast<std::size_t>(list)]);
                }
            } else if (p < record.uids.size() && !record.uids[p].empty()) {
                const std::int32_t list = serve(record.uids[p]);
                impl->eventTexts[p].overrides = list;
                // Occurrences that later changes move may lie anywhere.
                if (list >= 0 &&
                    !impl->overrides[static_cast<std::size_t>(list)].laterChanges.empty())
                    spans[p].reset();
            }
        }
    }

    // Kept for the next run, with the UIDs only of the series that have overrides.
    if (identity && !cached) {
        if (overridden.empty()) record.uids.clear();
        for (std::string& uid : record.uids)
            if (!uid.empty() && !overridden.contains(uid)) std::string().swap(uid);
        ics_index_cache::write(*identity, text.size(), record);
    }

    impl->index.reserve(impl->eventTexts.size());
    for (std::uint32_t p = 0; p < impl->eventTexts.size(); ++p) {
        if (spans[p])
            impl->index.add(p, spans[p]->first, spans[p]->last);
        else
            impl->index.addEverywhere(p);
    }
    impl->index.seal();
    if (loading == Loading::Full) {
        impl->file.release();
        std::string().swap(impl->ownText);
        impl->text = {};
    }
    icalerror_clear_errno();
    impl->addProblems(std::move(problems));
    return finish();
}

const std::optional<std::string>& IcsCalendarFile::calendarName() const {
    return m_impl->calendarName;
}

bool IcsCalendarFile::readable() const { return m_impl->readable; }

std::vector<SourceProblem> IcsCalendarFile::problems() const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<SourceProblem> result = m_impl->problems;
    if (m_impl->droppedProblems > 0) {
        result.push_back(
            {m_impl->path, 0,
             std::to_string(m_impl->droppedProblems) + " more problems are not shown"});
    }
    return result;
}

void IcsCalendarFile::expandOccurrences(TimePoint start, TimePoint end,
                                        const std::function<void(StoreEvent&&)>& emit,
                                        std::vector<SourceProblem>& rangeProblems,
                                        const QueryProgress& progress) const {
    std::lock_guard lock(m_impl->mutex);
    auto& last = m_impl->lastRange;
    const unsigned environment = environmentGeneration();
    if (!last || last->start != start || last->end != end || last->environment != environment) {
        last = Impl::LastRange{start, end, environment, {}, {}};
        using std::chrono::floor;
        using std::chrono::seconds;
        const Seconds from = floor<seconds>(start).time_since_epoch().count();
        const Seconds to = floor<seconds>(end).time_since_epoch().count() + 1;
        const bool skipAhead = m_impl->loading == Loading::Indexed;
        icalerror_set_errors_are_fatal(0);
        auto keep = [&last](StoreEvent&& event) { last->occurrences.push_back(std::move(event)); };
        const std::vector<std::uint32_t> touching = m_impl->index.itemsTouching(from, to);
        // Progress is told at every hundredth of the events.
        const std::size_t reportEvery =
            std::max<std::size_t>(touching.size() / ProgressMeter::kSteps, 1);
        for (std::size_t done = 0; done < touching.size(); ++done) {
            if (progress && done > 0 && done % reportEvery == 0)
                progress(static_cast<double>(done) / static_cast<double>(touching.size()));
            for (const IcsEvent& series : m_impl->eventsOf(touching[done])) {
                const ics::SeriesExpansion expansion = ics::expandSeries(
                    series, start, end, skipAhead, kMaxOccurrencesPerSeries, keep);
                if (expansion.complete) continue;
                last->problems.push_back(
                    {m_impl->path, series.line,
                     "repeating event \"" + series.title + "\" has more than " +
                         std::to_string(kMaxOccurrencesPerSeries) +
                         " occurrences up to the end of the range; those after " +
                         ics::wallText(expansion.lastFollowed) + " are left out"});
            }
        }
        icalerror_clear_errno();
    }
    for (const StoreEvent& event : last->occurrences) emit(StoreEvent(event));
    rangeProblems.insert(rangeProblems.end(), last->problems.begin(), last->problems.end());
    if (progress) progress(1.0);
}

}  // namespace dorvane
