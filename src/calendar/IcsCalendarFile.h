#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calendar/CalendarStore.h"
#include "platform/TimePoint.h"

namespace dorvane {

// One iCalendar file as read from disk: its calendar name, its events in a compact form, and
// the problems met while reading it. Immutable once read, so readers may share it.
class IcsCalendarFile {
public:
    // Reads and parses `path` (opened read-only). Never fails: a file that cannot be read or
    // whose structure is broken gives no events and a problem naming the file and the line.
    static std::shared_ptr<const IcsCalendarFile> read(const std::filesystem::path& path);

    ~IcsCalendarFile();
    IcsCalendarFile(const IcsCalendarFile&) = delete;
    IcsCalendarFile& operator=(const IcsCalendarFile&) = delete;

    // The X-WR-CALNAME of the file, when it has a non-empty one.
    const std::optional<std::string>& calendarName() const;

    // False when the file could not be read or is not iCalendar text at all; it then has no
    // events and one problem saying why.
    bool readable() const;

    // The problems met while reading the file, in the order of the file.
    const std::vector<SourceProblem>& problems() const;

    // Calls `emit` once for every occurrence that overlaps [start, end), in no set order.
    // Times are converted at each call, so floating and all-day times follow the user's zone.
    void expandOccurrences(TimePoint start, TimePoint end,
                           const std::function<void(StoreEvent&&)>& emit) const;

private:
    struct Impl;
    explicit IcsCalendarFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace dorvane
