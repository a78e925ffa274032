#pragma once

#include "calendar/caldav/CalendarMirror.h"
#include "calendar/caldav/DavSession.h"
#include "calendar/caldav/Discovery.h"

namespace dorvane::caldav {

// What one sync did to a mirror.
struct SyncCounts {
    int fetched = 0;  // resources whose data was transferred
    int removed = 0;  // resources deleted on the server and removed here
    friend bool operator==(const SyncCounts&, const SyncCounts&) = default;
};

enum class ChangeListing {
    PreferSyncCollection,  // RFC 6578 where the calendar offers it
    EtagsOnly,             // always PROPFIND of ETags
};

// Brings `mirror` up to date with `calendar`: nothing is asked when the ctag is unchanged;
// otherwise the changes come from a sync-collection report (where offered) or by comparing
// ETags, and only new and changed resources are fetched (calendar-multiget). Resources deleted on
// the server leave the mirror. Throws SyncFailure (server) or std::runtime_error (disk).
SyncCounts syncCalendar(DavSession& session, const RemoteCalendar& calendar, CalendarMirror& mirror,
                        ChangeListing listing = ChangeListing::PreferSyncCollection);

}  // namespace dorvane::caldav
