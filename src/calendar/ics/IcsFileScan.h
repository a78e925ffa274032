#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsEventSpan.h"
#include "calendar/ics/IcsIndexCache.h"

// The scan of one calendar file's text into the record the index cache keeps of it.
namespace dorvane::ics {

// What a scan finds beyond the record kept in the cache.
struct ScanDetails {
    std::vector<std::optional<IcsEventSpan>> spans;  // of each event, when the scan placed it
    // The UID of each event that is no override, as scanned: in the text, or kept aside when it
    // was folded; none at all when the file has no overrides and no event read in full.
    std::vector<std::string_view> uids;
    std::deque<std::string> foldedUids;
};

// Scans `text` into `record` and `details`: its calendars, zones and events, where each event
// lies in time (with `loading` Indexed), the overrides and the problems met. The problem that
// makes the whole text untrustworthy, when there is one.
std::optional<SourceProblem> scanText(std::string_view text, IcsCalendarFile::Loading loading,
                                      IcsScanRecord& record, ScanDetails& details,
                                      const QueryProgress& progress);

}  // namespace dorvane::ics
