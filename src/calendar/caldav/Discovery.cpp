#include "calendar/caldav/Discovery.h"

namespace dorvane::caldav {

namespace {

const std::string principalQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
  <d:prop><d:current-user-principal/><c:calendar-home-set/><d:resourcetype/></d:prop>
</d:propfind>)";

const std::string homeQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
  <d:prop><c:calendar-home-set/></d:prop>
</d:propfind>)";

const std::string calendarsQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"
            xmlns:cs="http://calendarserver.org/ns/" xmlns:ic="http://apple.com/ns/ical/">
  <d:prop>
    <d:resourcetype/><d:displayname/><ic:calendar-color/><c:supported-calendar-component-set/>
    <cs:getctag/><d:sync-token/><d:supported-report-set/>
  </d:prop>
</d:propfind>)";

// The first response of a depth-0 answer about `address` itself.
const DavResponse* selfOf(const DavAnswer& answer) {
    return answer.multistatus.responses.empty() ? nullptr : &answer.multistatus.responses.front();
}

std::optional<WebAddress> hrefProperty(const DavAnswer& answer, std::string_view ns,
                                       std::string_view name) {
    const DavResponse* self = selfOf(answer);
    if (!self) return std::nullopt;
    const XmlElement* property = self->property(ns, name);
    if (!property) return std::nullopt;
    const std::string href = property->href();
    if (href.empty()) return std::nullopt;
    return answer.address.resolve(href);
}

// `path` without its leading and trailing slashes.
std::string trimmedPath(const std::string& path) {
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) return {};
    return path.substr(first, path.find_last_not_of('/') - first + 1);
}

bool holdsEvents(const DavResponse& response) {
    const XmlElement* components = response.property(caldavNs, "supported-calendar-component-set");
    // Without the property the collection accepts every component (RFC 4791 5.2.3).
    if (!components) return true;
    for (const XmlElement& component : components->children) {
        if (component.is(caldavNs, "comp") && component.attribute("name") == "VEVENT") return true;
    }
    return false;
}

}  // namespace

DiscoveredAccount discoverCalendars(DavSession& session, const WebAddress& start) {
    // A bare server address names no collection: the well-known address leads to the context.
    std::vector<WebAddress> candidates;
    const auto wellKnown = start.resolve("/.well-known/caldav");
    if (start.path == "/" && wellKnown) candidates.push_back(*wellKnown);
    candidates.push_back(start);
    if (start.path != "/" && wellKnown) candidates.push_back(*wellKnown);

    DiscoveredAccount account;
    std::optional<WebAddress> home;
    bool answered = false;
    for (const WebAddress& candidate : candidates) {
        auto answer = session.propfind(candidate, 0, principalQuery);
        if (!answer) continue;
        answered = true;
        if (auto principal = hrefProperty(*answer, davNs, "current-user-principal")) {
            account.principal = *principal;
            break;
        }
        if ((home = hrefProperty(*answer, caldavNs, "calendar-home-set"))) {
            account.principal = answer->address;
            break;
        }
    }
    if (account.principal.host.empty()) {
        throw SyncFailure(FailureKind::NotCalDav,
                          answered
                              ? start.text() + " names no CalDAV user (no principal)"
                              : "no WebDAV service at " + start.text() + "; not a CalDAV server");
    }
    if (!home) {
        auto answer = session.propfind(account.principal, 0, homeQuery);
        if (answer) home = hrefProperty(*answer, caldavNs, "calendar-home-set");
    }
    if (!home) {
        throw SyncFailure(FailureKind::NotCalDav,
                          account.principal.text() + " has no calendar home; not a CalDAV server");
    }
    account.calendarHome = home->asCollection();

    auto answer = session.propfind(account.calendarHome, 1, calendarsQuery);
    if (!answer) {
        throw SyncFailure(FailureKind::NotCalDav,
                          "the calendar home " + account.calendarHome.text() + " cannot be read");
    }
    for (const DavResponse& response : answer->multistatus.responses) {
        const auto address = answer->address.resolve(response.href);
        if (!address) continue;
        const WebAddress collection = address->asCollection();
        if (collection.path == account.calendarHome.path) continue;
        const XmlElement* type = response.property(davNs, "resourcetype");
        if (!type || !type->child(caldavNs, "calendar") || !holdsEvents(response)) continue;
        RemoteCalendar calendar;
        calendar.address = collection;
        calendar.displayName = response.text(davNs, "displayname").value_or("");
        // Some servers name a collection without a name by its path ("ada/2f3c9a1e-…").
        if (calendar.displayName == trimmedPath(collection.path)) calendar.displayName.clear();
        calendar.color = response.text(appleIcalNs, "calendar-color").value_or("");
        calendar.ctag = response.text(calendarServerNs, "getctag").value_or("");
        const XmlElement* reports = response.property(davNs, "supported-report-set");
        calendar.offersSyncCollection = reports && reports->contains(davNs, "sync-collection");
        account.calendars.push_back(std::move(calendar));
    }
    return account;
}

}  // namespace dorvane::caldav
