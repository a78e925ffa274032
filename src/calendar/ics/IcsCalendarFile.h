#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/ics/IcsEventReader.h"
#include "platform/TimePoint.h"

namespace dorvane::ics {

struct IcsScanRecord;
struct ReadZone;
namespace index_cache {
struct FolderMember;
}

// One iCalendar file as read from disk: its calendar name, its events and the problems met
// while reading it. Reading checks the file's structure and indexes its events by time; an event
// is parsed in full only when a range first needs it, and kept. Safe to share between readers.
class IcsCalendarFile {
public:
    enum class Loading {
        Indexed,  // parse only the events a range can touch, when first needed
        Full,     // parse every event on reading and expand every series from its start
    };

    // The largest file read.
    static constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{512} << 20;
    // The most occurrences followed for one repeating event in one range; the rest are left
    // out and a problem says so.
    static constexpr int kMaxOccurrencesPerSeries = 100000;
    // The most problems kept for one file; one more problem says how many were left out.
    static constexpr std::size_t kMaxProblems = 100;

    // Reads `path` (opened read-only). Never fails: a file that cannot be read, is too large
    // or whose structure is broken gives no events and a problem naming the file and the line.
    // `progress`, when set, hears how much of the file was scanned.
    static std::shared_ptr<const IcsCalendarFile> read(const std::filesystem::path& path,
                                                       Loading loading = Loading::Indexed,
                                                       const QueryProgress& progress = {});

    // Reads `path`, one small file of a calendar folder, keeping none of its text: the events a
    // range needs are read from the file again while it is what it was when read (else the range
    // says which were left out). What its folder's index cache keeps of it is kept
    // (folderRecord()). For files smaller than index_cache::kMinCachedSize; larger ones are
    // read with read().
    static std::shared_ptr<const IcsCalendarFile> readFolderFile(
        const std::filesystem::path& path, const QueryProgress& progress = {});

    // The file `path` of a folder as its folder's index cache keeps it (`member`, the name
    // aside), with the zones that cache gives for it, one for each zone of its record, without
    // reading the file unless the scan left events unplaced; none when the record is not sound
    // or the file is no longer what the record says.
    static std::shared_ptr<const IcsCalendarFile> fromFolderRecord(
        const std::filesystem::path& path, const index_cache::FolderMember& member,
        std::vector<std::shared_ptr<const ics::ReadZone>> zones);

    // Reads iCalendar `text` handed over by another store; `name` stands for the file's path
    // in problems. Never fails, as read() does not. `lentZones` are zones the text names but
    // does not define, kept by the store that lends them until the file is gone: a zone read
    // anew works out its transitions anew at every reading, one kept does so once.
    static std::shared_ptr<const IcsCalendarFile> fromText(std::string text, std::string name,
                                                           Loading loading = Loading::Indexed,
                                                           ics::ZonesByTzid lentZones = {});

    ~IcsCalendarFile();
    IcsCalendarFile(const IcsCalendarFile&) = delete;
    IcsCalendarFile& operator=(const IcsCalendarFile&) = delete;

    // The X-WR-CALNAME of the file, when it has a non-empty one.
    const std::optional<std::string>& calendarName() const;

    // False when the file could not be read or is not iCalendar text at all; it then has no
    // events and one problem saying why.
    bool readable() const;

    // What the folder's index cache keeps of a small file of a folder: `member` (all but its name
    // and zones) and the file's zones, one for each zone of its record; false when the file has
    // no such record (read with read() or fromText(), or not readable).
    bool folderRecord(index_cache::FolderMember& member,
                      std::vector<const ics::ReadZone*>& zones) const;

    // The problems met while reading the file, in the order of the file; grows when an event
    // read for a range has problems of its own.
    std::vector<SourceProblem> problems() const;

    // Calls `emit` once for every occurrence that overlaps [start, end), in the order of the
    // file's events (an answer joined from ranges read before keeps that order for the
    // occurrences of equal start and title, which the stores' order leaves to the file). Times
    // are converted at each call, so floating and all-day times follow the user's zone. A series
    // cut short by kMaxOccurrencesPerSeries adds a problem to `rangeProblems`. `progress`, when
    // set, hears how many of the events were expanded. Unless `keepAnswer` is false, the
    // occurrences of the widest range asked lately are kept: a range inside it is answered from
    // them, and one that grows past it is read only where it is new.
    void expandOccurrences(TimePoint start, TimePoint end,
                           const std::function<void(StoreEvent&&)>& emit,
                           std::vector<SourceProblem>& rangeProblems,
                           const QueryProgress& progress = {}, bool keepAnswer = true) const;

private:
    struct Impl;
    explicit IcsCalendarFile(std::unique_ptr<Impl> impl);
    // The file at `path` as the index cache knows it, kept open to read only the parts ranges
    // need; null when the cache does not know it as it is now.
    static std::shared_ptr<const IcsCalendarFile> fromCache(const std::filesystem::path& path);
    // Reads `path` whole; a small file of a folder (`folderFile`) is not kept in memory.
    static std::shared_ptr<const IcsCalendarFile> readWhole(const std::filesystem::path& path,
                                                            Loading loading, bool folderFile,
                                                            const QueryProgress& progress);
    // Reads the text `impl` holds, or the parts of its open file that `cached` (taken when not
    // null) names. Null only when a part of the open file cannot be read or the file changed
    // since it was opened.
    static std::shared_ptr<const IcsCalendarFile> fromContent(std::unique_ptr<Impl> impl,
                                                              IcsScanRecord* cached,
                                                              const QueryProgress& progress);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace dorvane::ics

namespace dorvane {
// The reader's face to the rest of the core.
using ics::IcsCalendarFile;
}  // namespace dorvane
