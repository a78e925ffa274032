#pragma once

#include <string>
#include <vector>

#include "calendar/caldav/DavSession.h"
#include "calendar/caldav/WebAddress.h"

namespace dorvane::caldav {

// A calendar collection on the server that holds events.
struct RemoteCalendar {
    WebAddress address;       // the collection, ending in "/"
    std::string displayName;  // empty when the server gives none
    std::string color;        // as the server gives it (e.g. "#1f6febff"), may be empty
    std::string ctag;         // changes whenever the collection's content changes; may be empty
    bool offersSyncCollection = false;  // the server answers RFC 6578 sync-collection reports
};

struct DiscoveredAccount {
    WebAddress principal;
    WebAddress calendarHome;
    std::vector<RemoteCalendar> calendars;  // event calendars only, in the server's order
};

// Finds the calendars of the user from the address the user gave: /.well-known/caldav (its
// redirects followed with PROPFIND), current-user-principal, calendar-home-set, then the
// collections of the home. Collections that cannot hold events (task lists, address books)
// are left out. Throws SyncFailure saying what failed.
DiscoveredAccount discoverCalendars(DavSession& session, const WebAddress& start);

}  // namespace dorvane::caldav
