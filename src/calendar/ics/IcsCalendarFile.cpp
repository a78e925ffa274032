#include "calendar/ics/IcsCalendarFile.h"

#include <libical/ical.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "calendar/FileBuffer.h"
#include "calendar/ProgressMeter.h"
#include "calendar/ics/IcsEventIndex.h"
#include "calendar/ics/IcsEventReader.h"
#include "calendar/ics/IcsEventSpan.h"
#include "calendar/ics/IcsFileScan.h"
#include "calendar/ics/IcsIndexCache.h"
#include "calendar/ics/IcsKeptRange.h"
#include "calendar/ics/IcsScanner.h"
#include "calendar/ics/IcsSeriesExpansion.h"
#include "calendar/ics/IcsSeriesOverrides.h"
#include "calendar/ics/IcsSharedZones.h"
#include "calendar/ics/IcsWallClock.h"
#include "calendar/ics/IcsZoneCoverage.h"
#include "platform/TimeAndLocale.h"

// Ties the pieces of reading a file together: the quick scan (IcsScanner) finds the events and
// where each lies in time (IcsEventSpan, IcsEventIndex), kept between runs by the index cache
// (IcsIndexCache); the events a range needs are read with libical (IcsEventReader) and kept;
// their occurrences are made by IcsSeriesExpansion. A file the cache knows is not read whole:
// it stays open and only the parts a range needs are read from it.
namespace dorvane::ics {
namespace {

using ics::IcsEvent;
using Seconds = IcsEventIndex::Seconds;

// The most calendar files kept open to read parts of them later; more are read whole.
constexpr int kMaxFilesKeptOpen = 64;
std::atomic<int> filesKeptOpen{0};

}  // namespace

struct IcsCalendarFile::Impl {
    Loading loading = Loading::Indexed;
    std::string path;
    FileBuffer file;        // the whole file, when it was read whole
    std::string ownText;    // the text, when it was handed over rather than read from a file
    std::string_view text;  // the file without its byte order mark, when it is in memory
    // Otherwise the file kept open, where the text begins `textOffset` bytes in.
    std::optional<FileSlices> slices;
    std::size_t textOffset = 0;
    // For a small file of a folder: what its folder's index cache keeps of it. Its text is not
    // kept: the parts a range needs are read from the file again, while it has this identity.
    struct FolderKept {
        FileIdentity identity;
        std::size_t textSize = 0;
        IcsEventIndex::Reach reach;
        bool readAlways = false;
        std::string parts;  // the record, as the cache encodes it
    };
    std::optional<FolderKept> folder;
    bool rereadsFile = false;  // the text is read from the file again when needed
    // Zones known before the file is read, one for each zone of its record; taken on reading.
    std::vector<std::shared_ptr<const ics::ReadZone>> givenZones;
    std::optional<std::string> calendarName;
    bool readable = false;
    // The zones the file defines, one for each zone of its record (some may define none),
    // shared with every other file that defines them alike.
    std::vector<std::shared_ptr<const ics::ReadZone>> zones;
    std::vector<ics::ZonesByTzid> calendars;  // the zones of each VCALENDAR
    ics::ZonesByTzid lentZones;               // zones named but not defined, not owned
    std::vector<IcsScanRecord::Event> eventTexts;
    IcsEventIndex index;
    std::vector<SeriesOverrides> overrides;  // by UID

    mutable std::mutex mutex;
    // The events of each event text once read; null until a range needs them.
    mutable std::vector<std::unique_ptr<std::vector<IcsEvent>>> events;
    mutable std::vector<SourceProblem> problems;  // at most kMaxProblems, in line order
    mutable std::size_t droppedProblems = 0;
    // Set once the file kept open was seen changed: no more of it is read.
    mutable bool changedSinceOpened = false;
    // Set once a part a cache file placed was found not to hold what it should: the cache file
    // is dropped and the file read whole (`replacement`) answers from then on.
    mutable bool spanBroken = false;
    mutable std::shared_ptr<const IcsCalendarFile> replacement;
    mutable std::string scratch;  // the text of the event being read from the open file
    // The occurrences of the widest range asked lately, kept while the zone stays the same: the
    // window asks the same range again at every tick of a calendar or weekday, and ranges
    // moved by a day or so as its dates are moved.
    mutable ics::KeptRange kept;

    ~Impl() {
        for (const auto& [tzid, zone] : lentZones) ics::releaseZoneCoverage(zone);
        if (slices) --filesKeptOpen;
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

    // The text from `begin` to `end`: in memory, else read from the open file into `buffer`.
    // None when it cannot be read.
    std::optional<std::string_view> textOf(std::uint64_t begin, std::uint64_t end,
                                           std::string& buffer) const {
        if (rereadsFile) {
            if (changedSinceOpened) return std::nullopt;
            std::string error;
            const std::optional<FileSlices> again = FileSlices::open(path, error);
            if (!again || !(again->identity() == folder->identity)) {
                changedSinceOpened = true;
                return std::nullopt;
            }
            if (!again->read(textOffset + begin, end - begin, buffer)) return std::nullopt;
            return std::string_view(buffer);
        }
        if (!slices) return text.substr(begin, end - begin);
        if (changedSinceOpened || !slices->read(textOffset + begin, end - begin, buffer))
            return std::nullopt;
        return std::string_view(buffer);
    }

    // The text of the component `name` placed at `begin` to `end`, as textOf(); one placed by
    // a cache file is first checked to hold that one component (else none, and spanBroken).
    std::optional<std::string_view> componentOf(std::uint64_t begin, std::uint64_t end,
                                                std::string_view name, std::string& buffer) const {
        if (!slices && !rereadsFile) return textOf(begin, end, buffer);
        std::optional<std::string_view> span = textOf(begin > 0 ? begin - 1 : 0, end, buffer);
        if (!span) return std::nullopt;
        std::optional<char> before;
        if (begin > 0 && !span->empty()) {
            before = span->front();
            span->remove_prefix(1);
        }
        if (index_cache::holdsOneComponent(*span, before, name)) return span;
        spanBroken = true;
        return std::nullopt;
    }

    // The steps of reading the file (fromContent()), in their order. Each reading of a part of
    // the file kept open gives false when that part cannot be read.
    // Sets `text` to the text in memory (without its byte order mark), when there is one.
    void findText();
    // Lets go of the text, keeping only `problem`.
    void giveUp(const SourceProblem& problem);
    // Scans the text into `record` and `details`; the problem that makes the whole text
    // untrustworthy, when there is one. `identity` is set when the scan may be kept in the cache.
    std::optional<SourceProblem> scan(IcsScanRecord& record, ScanDetails& details,
                                      std::optional<FileIdentity>& identity,
                                      const QueryProgress& progress);
    bool readZones(const IcsScanRecord& record, std::vector<SourceProblem>& found,
                   std::string& buffer);
    // Reads the events the scan cannot place, so that their problems are known at once.
    bool readUnplaced(const IcsScanRecord& record, std::vector<SourceProblem>& found,
                      std::string& buffer);
    // Gives the first event of each UID that has overrides their list (`overrides`), when read,
    // else the number of that list in its record.
    void gatherOverrides(IcsScanRecord& record, ScanDetails& details, bool scanned);
    // Indexes a fresh scan's events and keeps it for the next run.
    void keepScan(IcsScanRecord& record, const ScanDetails& details,
                  const std::optional<FileIdentity>& identity);

    // Emits the occurrences overlapping [start, end) in the order of the file's events, with
    // the problems of the range; false, before emitting any, when a part a cache file placed
    // does not hold what it should (the file is then to be read whole).
    bool expandRange(TimePoint start, TimePoint end, const std::function<void(StoreEvent&&)>& emit,
                     std::vector<SourceProblem>& problemsOfRange,
                     const QueryProgress& progress) const;

    // The events of event text `number`, read now if not yet; null when its text cannot be
    // read any more.
    const std::vector<IcsEvent>* eventsOf(std::uint32_t number) const {
        auto& slot = events[number];
        if (slot) return slot.get();
        const IcsScanRecord::Event& eventText = eventTexts[number];
        const std::optional<std::string_view> eventSource =
            componentOf(eventText.begin, eventText.end, "VEVENT", scratch);
        if (!eventSource) return nullptr;
        const ics::ZonesByTzid& eventZones = calendars[eventText.calendar];
        std::optional<IcsEvent> plain;
        if (loading == Loading::Indexed)
            plain = ics::readPlainEvent(*eventSource, eventText.line, eventZones);
        if (plain) {
            slot = std::make_unique<std::vector<IcsEvent>>();
            slot->push_back(std::move(*plain));
        } else {
            std::vector<SourceProblem> found;
            slot = std::make_unique<std::vector<IcsEvent>>(
                ics::readEvents(*eventSource, eventText.line, eventZones, found));
            addProblems(std::move(found));
        }
        const auto list = static_cast<std::size_t>(eventText.overrides);
        if (eventText.overrides >= 0 && list < overrides.size() && !slot->empty() &&
            !slot->front().isOverride)
            takeOverrides(slot->front(), overrides[list]);
        return slot.get();
    }
};

IcsCalendarFile::IcsCalendarFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
IcsCalendarFile::~IcsCalendarFile() = default;

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::read(const std::filesystem::path& path,
                                                             Loading loading,
                                                             const QueryProgress& progress) {
    if (loading == Loading::Indexed) {
        if (auto known = fromCache(path)) return known;
    }
    return readWhole(path, loading, false, progress);
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::readFolderFile(
    const std::filesystem::path& path, const QueryProgress& progress) {
    return readWhole(path, Loading::Indexed, true, progress);
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::readWhole(const std::filesystem::path& path,
                                                                  Loading loading, bool folderFile,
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
    if (folderFile && loading == Loading::Indexed &&
        impl->file.identity().size < index_cache::kMinCachedSize)
        impl->folder = Impl::FolderKept{};
    return fromContent(std::move(impl), nullptr, progress);
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::fromFolderRecord(
    const std::filesystem::path& path, const index_cache::FolderMember& member,
    std::vector<std::shared_ptr<const ics::ReadZone>> zones) {
    const std::uint64_t byteOrderMark = member.identity.size - member.textSize;
    if (member.textSize > member.identity.size || (byteOrderMark != 0 && byteOrderMark != 3))
        return nullptr;
    std::optional<IcsScanRecord> record = index_cache::decodeParts(member.parts, member.textSize);
    if (!record || record->zones.size() != zones.size()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = path.string();
    impl->folder = Impl::FolderKept{member.identity, member.textSize, member.reach,
                                    member.readAlways, std::string(member.parts)};
    impl->rereadsFile = true;
    impl->textOffset = static_cast<std::size_t>(byteOrderMark);
    impl->givenZones = std::move(zones);
    return fromContent(std::move(impl), &*record, {});
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::fromCache(
    const std::filesystem::path& path) {
    if (filesKeptOpen.load() >= kMaxFilesKeptOpen) return nullptr;
    std::string error;
    std::optional<FileSlices> slices = FileSlices::open(path, error);
    if (!slices) return nullptr;
    const FileIdentity identity = slices->identity();
    std::string start;
    if (identity.size < index_cache::kMinCachedSize || identity.size > kMaxFileSize ||
        !slices->read(0, 3, start))
        return nullptr;
    const std::size_t byteOrderMark = start == "\xEF\xBB\xBF" ? 3 : 0;
    std::optional<IcsScanRecord> cached =
        index_cache::read(identity, identity.size - byteOrderMark);
    if (!cached) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = path.string();
    impl->slices = std::move(slices);
    ++filesKeptOpen;
    impl->textOffset = byteOrderMark;
    return fromContent(std::move(impl), &*cached, {});
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::fromText(std::string text, std::string name,
                                                                 Loading loading,
                                                                 ics::ZonesByTzid lentZones) {
    auto impl = std::make_unique<Impl>();
    impl->loading = loading;
    impl->path = std::move(name);
    impl->ownText = std::move(text);
    impl->lentZones = std::move(lentZones);
    for (const auto& [tzid, zone] : impl->lentZones) ics::addZoneCoverage(zone);
    return fromContent(std::move(impl), nullptr, {});
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::fromContent(std::unique_ptr<Impl> impl,
                                                                    IcsScanRecord* cached,
                                                                    const QueryProgress& progress) {
    auto finish = [&]() {
        return std::shared_ptr<const IcsCalendarFile>(new IcsCalendarFile(std::move(impl)));
    };
    impl->findText();
    // The scan: where each event lies, or that it must be read now; kept from an earlier run
    // while the file stays the same.
    const bool scanned = !cached;
    IcsScanRecord record;
    ScanDetails details;
    std::optional<FileIdentity> identity;
    if (cached) {
        record = std::move(*cached);
    } else if (std::optional<SourceProblem> broken =
                   impl->scan(record, details, identity, progress)) {
        impl->giveUp(*broken);
        return finish();
    }
    std::vector<SourceProblem> problems = record.problems;

    icalerror_set_errors_are_fatal(0);
    impl->readable = true;
    std::string buffer;
    const bool zonesRead = impl->readZones(record, problems, buffer);
    if (scanned) {
        for (const IcsScanner::Calendar& calendar : record.calendars)
            ics::readCalendarProperties(impl->text, calendar, record.calendarName,
                                        record.calendarProblems);
    }
    impl->calendarName = record.calendarName;
    problems.insert(problems.end(), record.calendarProblems.begin(), record.calendarProblems.end());
    const bool eventsRead = impl->readUnplaced(record, problems, buffer);
    // A file kept open that changed since it was opened is read whole instead, as is a file of
    // a folder whose parts cannot be read again.
    // A cache file that placed a part wrongly is dropped.
    const bool partsRead = zonesRead && eventsRead;
    if (impl->spanBroken && impl->slices) index_cache::forget(impl->slices->identity());
    if (impl->slices && (!partsRead || !impl->slices->unchanged())) return nullptr;
    if (impl->rereadsFile && !partsRead) return nullptr;

    impl->gatherOverrides(record, details, scanned);
    if (scanned) impl->keepScan(record, details, identity);
    impl->eventTexts = std::move(record.events);
    impl->index = std::move(record.index);
    if (impl->loading == Loading::Full) {
        impl->file.release();
        std::string().swap(impl->ownText);
        impl->text = {};
    }
    icalerror_clear_errno();
    impl->addProblems(std::move(problems));
    return finish();
}

void IcsCalendarFile::Impl::findText() {
    if (slices) return;
    std::string_view whole = ownText.empty() ? file.text() : ownText;
    if (whole.substr(0, 3) == "\xEF\xBB\xBF") whole.remove_prefix(3);
    text = whole;
}

void IcsCalendarFile::Impl::giveUp(const SourceProblem& problem) {
    addProblems({problem});
    file.release();
    std::string().swap(ownText);
    text = {};
}

std::optional<SourceProblem> IcsCalendarFile::Impl::scan(IcsScanRecord& record,
                                                         ScanDetails& details,
                                                         std::optional<FileIdentity>& identity,
                                                         const QueryProgress& progress) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        return SourceProblem{{},
                             0,
                             "text of " + std::to_string(text.size()) +
                                 " bytes is larger than the " + sizeText(kMaxFileSize) +
                                 " read; it is left out"};
    if (std::optional<SourceProblem> broken = scanText(text, loading, record, details, progress))
        return broken;
    if (loading == Loading::Indexed && ownText.empty() &&
        file.identity().size == file.text().size())
        identity = file.identity();
    return std::nullopt;
}

bool IcsCalendarFile::Impl::readZones(const IcsScanRecord& record,
                                      std::vector<SourceProblem>& found, std::string& buffer) {
    calendars.resize(record.calendars.size());
    bool partsRead = true;
    const std::vector<std::shared_ptr<const ics::ReadZone>> given = std::exchange(givenZones, {});
    for (std::size_t z = 0; z < record.zones.size(); ++z) {
        const IcsScanRecord::Zone& zone = record.zones[z];
        std::shared_ptr<const ics::ReadZone> defined;
        if (z < given.size()) {
            defined = given[z];
        } else {
            const std::optional<std::string_view> zoneText =
                componentOf(zone.begin, zone.end, "VTIMEZONE", buffer);
            partsRead = partsRead && zoneText;
            if (!zoneText) continue;
            defined = ics::sharedZone(*zoneText);
        }
        if (defined->problem) found.push_back({{}, zone.line, *defined->problem});
        if (defined->zone) calendars[zone.calendar][defined->tzid] = defined->zone;
        zones.push_back(std::move(defined));
    }
    for (ics::ZonesByTzid& calendar : calendars)
        calendar.insert(lentZones.begin(), lentZones.end());  // defined ones stay
    return partsRead;
}

bool IcsCalendarFile::Impl::readUnplaced(const IcsScanRecord& record,
                                         std::vector<SourceProblem>& found, std::string& buffer) {
    events.resize(record.events.size());
    bool partsRead = true;
    for (std::uint32_t eventIndex : record.unplaced) {
        const IcsScanRecord::Event& eventText = record.events[eventIndex];
        const std::optional<std::string_view> eventSource =
            componentOf(eventText.begin, eventText.end, "VEVENT", buffer);
        partsRead = partsRead && eventSource;
        if (!eventSource) continue;
        events[eventIndex] = std::make_unique<std::vector<IcsEvent>>(
            ics::readEvents(*eventSource, eventText.line, calendars[eventText.calendar], found));
    }
    return partsRead;
}

void IcsCalendarFile::Impl::gatherOverrides(IcsScanRecord& record, ScanDetails& details,
                                            bool scanned) {
    // Each override replaces an occurrence of the first event of its UID.
    OverrideLists lists(overrides);
    for (const IcsScanRecord::Override& o : record.overrides) {
        const icaltimetype value = ics::readTime(o.recurrenceId, o.tzid, calendars[o.calendar]);
        if (!icaltime_is_null_time(value)) lists.of(o.uid).replacedDates.push_back(value);
    }
    for (std::uint32_t eventIndex : record.unplaced) {
        if (!events[eventIndex]) continue;
        for (const IcsEvent& series : *events[eventIndex]) {
            if (!series.isOverride || series.uid.empty()) continue;
            SeriesOverrides& ofSeries = lists.of(series.uid);
            ofSeries.replacedDates.push_back(series.recurrenceId);
            if (series.thisAndFuture) ofSeries.thisAndFutureOverrides.push_back(series);
        }
    }
    if (lists.empty()) return;
    // Only UIDs with overrides matter; the first event of each takes them. The scan finds which
    // events those are, the cache remembers it.
    for (std::uint32_t p = 0; p < record.events.size(); ++p) {
        IcsScanRecord::Event& event = record.events[p];
        if (auto& read = events[p]) {
            for (IcsEvent& series : *read) {
                if (series.isOverride) continue;
                if (const std::int32_t list = lists.serve(lists.numberOf(series.uid)); list >= 0)
                    takeOverrides(series, overrides[static_cast<std::size_t>(list)]);
            }
        } else if (!scanned) {
            event.overrides = lists.serve(event.overrides);
        } else if (p < details.uids.size() && !details.uids[p].empty()) {
            event.overrides = lists.serve(lists.numberOf(details.uids[p]));
            // Occurrences that this-and-future overrides move may lie anywhere.
            if (event.overrides >= 0 && !overrides[static_cast<std::size_t>(event.overrides)]
                                             .thisAndFutureOverrides.empty())
                details.spans[p].reset();
        }
    }
}

void IcsCalendarFile::Impl::keepScan(IcsScanRecord& record, const ScanDetails& details,
                                     const std::optional<FileIdentity>& identity) {
    record.index.reserve(record.events.size());
    for (std::uint32_t p = 0; p < record.events.size(); ++p) {
        if (details.spans[p])
            record.index.add(p, details.spans[p]->first, details.spans[p]->last,
                             details.spans[p]->yearly);
        else
            record.index.addEverywhere(p);
    }
    record.index.seal();
    // Kept for the next run: a small file of a folder in its folder's cache file, which the
    // store writes; its text is then let go.
    if (folder && identity) {
        folder->identity = *identity;
        folder->textSize = text.size();
        folder->reach = record.index.reach();
        folder->readAlways =
            !record.unplaced.empty() || !record.problems.empty() ||
            !record.calendarProblems.empty() ||
            std::any_of(zones.begin(), zones.end(), [](const auto& zone) { return zone->problem; });
        folder->parts = index_cache::encodeParts(record);
        textOffset = static_cast<std::size_t>(identity->size - text.size());
        rereadsFile = true;
        file.release();
        text = {};
    } else if (identity) {
        folder.reset();
        index_cache::write(*identity, text.size(), record);
    } else {
        folder.reset();
    }
}

const std::optional<std::string>& IcsCalendarFile::calendarName() const {
    return m_impl->calendarName;
}

bool IcsCalendarFile::readable() const { return m_impl->readable; }

bool IcsCalendarFile::folderRecord(index_cache::FolderMember& member,
                                   std::vector<const ics::ReadZone*>& zones) const {
    if (m_impl->replacement) return m_impl->replacement->folderRecord(member, zones);
    const std::optional<Impl::FolderKept>& kept = m_impl->folder;
    if (!kept || !m_impl->readable) return false;
    member.identity = kept->identity;
    member.textSize = kept->textSize;
    member.reach = kept->reach;
    member.readAlways = kept->readAlways;
    member.parts = kept->parts;
    zones.clear();
    for (const auto& zone : m_impl->zones) zones.push_back(zone.get());
    return true;
}

std::vector<SourceProblem> IcsCalendarFile::problems() const {
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->replacement) return m_impl->replacement->problems();
    std::vector<SourceProblem> result = m_impl->problems;
    if (m_impl->droppedProblems > 0) {
        result.push_back(
            {m_impl->path, 0,
             std::to_string(m_impl->droppedProblems) + " more problems are not shown"});
    }
    return result;
}

bool IcsCalendarFile::Impl::expandRange(TimePoint start, TimePoint end,
                                        const std::function<void(StoreEvent&&)>& emit,
                                        std::vector<SourceProblem>& problemsOfRange,
                                        const QueryProgress& progress) const {
    ProgressMeter meter(progress);  // by the share of the events read, then of those expanded
    using std::chrono::floor;
    using std::chrono::seconds;
    const Seconds from = floor<seconds>(start).time_since_epoch().count();
    const Seconds to = floor<seconds>(end).time_since_epoch().count() + 1;
    const bool skipAhead = loading == Loading::Indexed;
    icalerror_set_errors_are_fatal(0);
    const std::vector<std::uint32_t> touching = index.itemsTouching(from, to);
    // A file kept open is read only while it is what it was when opened.
    if (slices && !slices->unchanged()) changedSinceOpened = true;
    // Every event is read before any is expanded: a cache file found to place one wrongly then
    // hands the whole range to the file read whole before anything was emitted.
    const auto count = static_cast<double>(touching.size());
    std::vector<const std::vector<IcsEvent>*> read(touching.size());
    for (std::size_t done = 0; done < touching.size(); ++done) {
        meter.reach(static_cast<double>(done) / count / 2);
        read[done] = eventsOf(touching[done]);
    }
    if (spanBroken) return false;
    std::size_t unread = 0;
    for (std::size_t done = 0; done < touching.size(); ++done) {
        meter.reach(0.5 + static_cast<double>(done) / count / 2);
        if (!read[done]) {
            ++unread;
            continue;
        }
        for (const IcsEvent& series : *read[done]) {
            const ics::SeriesExpansion expansion =
                ics::expandSeries(series, start, end, skipAhead, kMaxOccurrencesPerSeries, emit);
            if (expansion.complete) continue;
            problemsOfRange.push_back({path, series.line,
                                       "repeating event \"" + series.title + "\" has more than " +
                                           std::to_string(kMaxOccurrencesPerSeries) +
                                           " occurrences up to the end of the range; those after " +
                                           ics::wallText(expansion.lastFollowed) +
                                           " are left out"});
        }
    }
    if (unread > 0) {
        problemsOfRange.push_back({path, 0,
                                   "changed while it was being read: " + std::to_string(unread) +
                                       " of its events are left out; list again"});
    }
    icalerror_clear_errno();
    meter.finish();
    return true;
}

void IcsCalendarFile::expandOccurrences(TimePoint start, TimePoint end,
                                        const std::function<void(StoreEvent&&)>& emit,
                                        std::vector<SourceProblem>& rangeProblems,
                                        const QueryProgress& progress, bool keepAnswer) const {
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->replacement) {
        return m_impl->replacement->expandOccurrences(start, end, emit, rangeProblems, progress,
                                                      keepAnswer);
    }
    ProgressMeter meter(progress);
    ics::KeptRange& kept = m_impl->kept;
    const unsigned environment = environmentGeneration();
    // A file whose cache placed a part wrongly is read whole, and that reading answers.
    const auto readWhole = [&] {
        kept.reset();
        if (m_impl->slices) index_cache::forget(m_impl->slices->identity());
        m_impl->replacement = IcsCalendarFile::read(m_impl->path, m_impl->loading);
        m_impl->replacement->expandOccurrences(start, end, emit, rangeProblems, {}, keepAnswer);
        meter.finish();
    };
    if (kept.answers(start, end, environment)) {
        kept.emitWithin(start, end, emit, rangeProblems);
        meter.finish();
        return;
    }
    // An answer not kept goes straight to `emit`: its occurrences are never held here.
    if (!keepAnswer) {
        kept.reset();
        if (!m_impl->expandRange(start, end, emit, rangeProblems, meter.part(0.0, 1.0)))
            return readWhole();
        meter.finish();
        return;
    }
    // A range that grows past the one kept is read where it is new.
    if (const auto parts = kept.missingParts(start, end, environment)) {
        std::vector<std::vector<StoreEvent>> read(parts->size());
        std::vector<SourceProblem> problems;
        for (std::size_t part = 0; part < parts->size(); ++part) {
            const auto share = static_cast<double>(parts->size());
            if (!m_impl->expandRange(
                    (*parts)[part].first, (*parts)[part].second,
                    [&read, part](StoreEvent&& event) { read[part].push_back(std::move(event)); },
                    problems,
                    meter.part(static_cast<double>(part) / share,
                               static_cast<double>(part + 1) / share)))
                return readWhole();
        }
        if (problems.empty() && kept.grow(start, end, std::move(read))) {
            kept.emitWithin(start, end, emit, rangeProblems);
            meter.finish();
            return;
        }
    }
    std::vector<StoreEvent> occurrences;
    std::vector<SourceProblem> problems;
    if (!m_impl->expandRange(
            start, end,
            [&occurrences](StoreEvent&& event) { occurrences.push_back(std::move(event)); },
            problems, meter.part(0.0, 1.0)))
        return readWhole();
    kept.keep(start, end, environment, std::move(occurrences), std::move(problems));
    kept.emitWithin(start, end, emit, rangeProblems);
    meter.finish();
}

}  // namespace dorvane::ics
