#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calendar/CalendarSources.h"
#include "calendar/CalendarStore.h"
#include "calendar/IcsCalendarFile.h"

namespace dorvane {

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

    // Reads every file of every calendar (those unchanged since are kept), so problems()
    // covers them all.
    void readAllSources();

private:
    struct Calendar {
        StoreCalendar record;
        std::filesystem::path path;
        bool isFolder = false;
    };
    struct CachedFile {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::shared_ptr<const IcsCalendarFile> file;
        std::optional<SourceProblem> statProblem;
    };

    void discover();
    void addSource(const CalendarSource& source);
    void addFileCalendar(const std::filesystem::path& file, bool titledByFolder);
    void addFolderCalendar(const std::filesystem::path& folder);
    std::vector<std::filesystem::path> filesOf(const Calendar& calendar);
    // The file at `path`, read anew when it changed; `progress` hears how far that reading came.
    std::shared_ptr<const IcsCalendarFile> fileAt(const std::filesystem::path& path,
                                                  const QueryProgress& progress = {});
    std::optional<Calendar> find(const std::string& identifier);

    std::vector<CalendarSource> m_sources;
    IcsCalendarFile::Loading m_loading;
    std::vector<SourceProblem> m_rangeProblems;
    std::vector<Calendar> m_calendars;
    bool m_discovered = false;
    std::vector<SourceProblem> m_discoveryProblems;
    std::map<std::filesystem::path, CachedFile> m_files;
    std::vector<std::filesystem::path> m_fileOrder;  // the files in the order first read
};

}  // namespace dorvane
