#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/CalendarSources.h"
#include "calendar/CalendarStore.h"
#include "calendar/FileBuffer.h"
#include "calendar/ics/IcsCalendarFile.h"

namespace dorvane {
class EventsInStoreOrder;
class ProgressMeter;
}  // namespace dorvane

namespace dorvane::ics {

// Calendars kept as iCalendar files, read-only.
//
// A .ics file is one calendar, titled by its X-WR-CALNAME, else its file name. A folder that
// holds .ics files (or a `displayname` file) is one calendar, titled by that file, else the
// folder's name; a folder of such folders gives one calendar per subfolder. A calendar's
// identifier is the canonical absolute path of its file or folder. Files are read when first
// needed and again only when their modification time or size changed.
class IcsCalendarStore final : public CalendarStore {
public:
    // `loading` says how files are read; Full parses everything and serves as a reference.
    explicit IcsCalendarStore(std::vector<CalendarSource> sources,
                              IcsCalendarFile::Loading loading = IcsCalendarFile::Loading::Indexed);
    ~IcsCalendarStore() override;

    // Every calendar the sources hold now, in the order of the sources; folders are listed
    // anew at each call.
    std::vector<StoreCalendar> calendarsForEntityType() override;

    // The calendar of that identifier among those listed, or none.
    std::optional<StoreCalendar> calendarWithIdentifier(const std::string& identifier) override;

    // Absolute paths.
    bool ownsIdentifier(const std::string& identifier) const override;

    // Every occurrence overlapping the range in the predicate's calendars, ordered by start,
    // then calendar order, then title. Unknown calendars give no events.
    std::vector<StoreEvent> eventsMatchingPredicate(const EventPredicate& predicate) override;

    // Missing sources, the problems of every file read and those of the last range asked
    // (series cut short), as things stand now.
    std::vector<SourceProblem> problems() const override;

    // Lists the calendars anew, reading every calendar that is one file (those unchanged since
    // are kept), so problems() covers them. The files of a folder are read only when a range
    // needs them: a folder's name is all a listing of calendars needs, however many files it
    // holds. `progress` hears how far the reading came, and may end it by throwing (see
    // QueryProgress).
    void readAllSources(const QueryProgress& progress = {});

private:
    struct Calendar {
        StoreCalendar record;
        std::filesystem::path path;
        bool isFolder = false;
    };
    struct CachedFile {
        FileIdentity identity;
        std::shared_ptr<const IcsCalendarFile> file;
        std::optional<SourceProblem> statProblem;
        bool alone = false;  // read as a file of its own (fileAt()): placed in m_fileOrder
    };
    struct FolderReading;

    void discover(const QueryProgress& progress = {});
    void addSource(const CalendarSource& source, const QueryProgress& progress);
    void addFileCalendar(const std::filesystem::path& file, bool titledByFolder,
                         const QueryProgress& progress);
    void addFolderCalendar(const std::filesystem::path& folder);
    // The files of `calendar` now.
    std::vector<std::filesystem::path> filesOf(const Calendar& calendar);
    // The occurrences of the folder `calendar` (number `index` of the query) in the range, its
    // files read anew only when they changed, or taken from the folder's index cache, which is
    // written again when a file was read anew or left.
    void expandFolder(const Calendar& calendar, std::size_t index, const EventPredicate& predicate,
                      EventsInStoreOrder& found, ProgressMeter& meter, double from, double to);
    // The file at `path`, read anew when it changed; `progress` hears how far that reading came.
    std::shared_ptr<const IcsCalendarFile> fileAt(const std::filesystem::path& path,
                                                  const QueryProgress& progress = {});
    // The file `name` of a folder, at `path`, which has `identity`: a small one from the folder's
    // index cache when that knows it as it is, else read anew.
    std::shared_ptr<const IcsCalendarFile> folderFile(const std::string& path,
                                                      std::string_view name,
                                                      const FileIdentity& identity,
                                                      FolderReading& folder,
                                                      const QueryProgress& progress);
    // Whether the file `name` of a folder, which has `identity` and was not read yet, is known
    // from the folder's index cache to have no occurrence in [start, end) (seconds since 1970)
    // and nothing to report: it is then not read at all.
    bool knownOutside(std::string_view name, const FileIdentity& identity, FolderReading& folder,
                      std::int64_t start, std::int64_t end);
    std::optional<Calendar> find(const std::string& identifier);

    std::vector<CalendarSource> m_sources;
    IcsCalendarFile::Loading m_loading;
    std::vector<SourceProblem> m_rangeProblems;
    std::vector<Calendar> m_calendars;
    bool m_discovered = false;
    std::vector<SourceProblem> m_discoveryProblems;
    std::unordered_map<std::string, CachedFile> m_files;  // by path
    // The files read as files of their own and the folders, in the order first read...
    std::vector<std::string> m_fileOrder;
    // ...and the files of each folder (by its path) that m_files holds, in name order.
    std::unordered_map<std::string, std::vector<std::string>> m_folderFiles;
};

}  // namespace dorvane::ics

namespace dorvane {
// The reader's face to the rest of the core.
using ics::IcsCalendarStore;
}  // namespace dorvane
