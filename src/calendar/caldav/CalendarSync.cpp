#include "calendar/caldav/CalendarSync.h"

#include <set>

namespace dorvane::caldav {

namespace {

constexpr std::size_t multigetBatch = 250;

const std::string etagQuery =
    R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>)";

std::string syncCollectionQuery(const std::string& token) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<d:sync-collection xmlns:d="DAV:"><d:sync-token>)" +
           xmlEscaped(token) +
           R"(</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>)";
}

std::string multigetQuery(const std::vector<std::string>& paths, std::size_t begin,
                          std::size_t end) {
    std::string body = R"(<?xml version="1.0" encoding="utf-8"?>
<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
<d:prop><d:getetag/><c:calendar-data/></d:prop>
)";
    for (std::size_t i = begin; i < end; ++i)
        body += "<d:href>" + xmlEscaped(paths[i]) + "</d:href>\n";
    return body + "</c:calendar-multiget>";
}

// What the listing of the collection found.
struct Listing {
    std::map<std::string, std::string> etags;  // member path → ETag
    std::set<std::string> deleted;             // reported gone (sync-collection)
    bool complete = false;                     // every member listed: the others are gone
    std::string syncToken;
};

// The path of a member of `calendar`, or none for the collection itself and anything outside.
std::optional<std::string> memberPath(const RemoteCalendar& calendar, const WebAddress& base,
                                      const std::string& href) {
    const auto address = base.resolve(href);
    if (!address || address->origin() != calendar.address.origin()) return std::nullopt;
    const std::string& collection = calendar.address.path;
    const std::string& path = address->path;
    if (path.size() <= collection.size() || path.compare(0, collection.size(), collection) != 0) {
        return std::nullopt;
    }
    if (path.find('/', collection.size()) != std::string::npos) return std::nullopt;
    return path;
}

Listing listByEtags(DavSession& session, const RemoteCalendar& calendar) {
    auto answer = session.propfind(calendar.address, 1, etagQuery);
    if (!answer) {
        throw SyncFailure(FailureKind::NotCalDav,
                          "the calendar " + calendar.address.text() + " cannot be listed");
    }
    Listing listing;
    listing.complete = true;
    for (const DavResponse& response : answer->multistatus.responses) {
        const auto path = memberPath(calendar, answer->address, response.href);
        if (!path) continue;
        const XmlElement* type = response.property(davNs, "resourcetype");
        if (type && type->child(davNs, "collection")) continue;
        listing.etags[*path] = response.text(davNs, "getetag").value_or("");
    }
    return listing;
}

Listing listBySyncCollection(DavSession& session, const RemoteCalendar& calendar,
                             const std::string& token) {
    int status = 0;
    DavAnswer answer;
    try {
        answer =
            session.report(calendar.address, std::nullopt, syncCollectionQuery(token), &status);
    } catch (const SyncFailure&) {
        // A token the server no longer knows (403/409 valid-sync-token): list everything.
        if (token.empty() || (status != 403 && status != 409 && status != 400)) throw;
        return listBySyncCollection(session, calendar, {});
    }
    Listing listing;
    listing.complete = token.empty();
    listing.syncToken = answer.multistatus.syncToken;
    for (const DavResponse& response : answer.multistatus.responses) {
        const auto path = memberPath(calendar, answer.address, response.href);
        if (!path) continue;
        if (response.status == 404) {
            listing.deleted.insert(*path);
        } else if (auto etag = response.text(davNs, "getetag")) {
            listing.etags[*path] = *etag;
        }
    }
    return listing;
}

}  // namespace

SyncCounts syncCalendar(DavSession& session, const RemoteCalendar& calendar, CalendarMirror& mirror,
                        ChangeListing listingKind) {
    CalendarMirror::State& state = mirror.state();
    SyncCounts counts;
    const bool sameCollection = state.address == calendar.address.text();
    if (!sameCollection) {
        state = CalendarMirror::State{};
        state.address = calendar.address.text();
    }
    const bool namesChanged =
        state.displayName != calendar.displayName || state.color != calendar.color;
    state.displayName = calendar.displayName;
    state.color = calendar.color;
    if (sameCollection && !calendar.ctag.empty() && state.ctag == calendar.ctag) {
        if (namesChanged) mirror.save();
        return counts;
    }

    const bool useSync =
        calendar.offersSyncCollection && listingKind == ChangeListing::PreferSyncCollection;
    const Listing listing = useSync ? listBySyncCollection(session, calendar, state.syncToken)
                                    : listByEtags(session, calendar);

    std::vector<std::string> wanted;
    for (const auto& [path, etag] : listing.etags) {
        auto known = state.resources.find(path);
        if (known == state.resources.end() || etag.empty() || known->second.etag != etag) {
            wanted.push_back(path);
        }
    }
    std::set<std::string> gone = listing.deleted;
    if (listing.complete) {
        for (const auto& [path, resource] : state.resources) {
            if (!listing.etags.contains(path)) gone.insert(path);
        }
    }

    std::size_t settled = 0;  // wanted resources fetched or found gone
    // Each answer goes to a file and is read from there a resource at a time: a large calendar
    // is never whole in memory.
    for (std::size_t begin = 0; begin < wanted.size(); begin += multigetBatch) {
        const std::size_t end = std::min(wanted.size(), begin + multigetBatch);
        session.reportEach(
            calendar.address, 1, multigetQuery(wanted, begin, end), mirror.scratchFile(),
            [&](DavResponse&& response, const WebAddress& base) {
                const auto path = memberPath(calendar, base, response.href);
                if (!path) return;
                const XmlElement* data = response.property(caldavNs, "calendar-data");
                if (response.status == 404) {
                    gone.insert(*path);
                    ++settled;
                }
                if (response.status == 404 || !data) return;
                const std::string etag = response.text(davNs, "getetag").value_or("");
                mirror.store(*path, {.etag = etag, .data = data->text});
                ++counts.fetched;
                ++settled;
            });
    }
    for (const std::string& path : gone) {
        if (state.resources.contains(path)) {
            mirror.remove(path);
            ++counts.removed;
        }
    }
    // A resource the server listed but did not hand over is asked again next time.
    const bool everythingFetched = settled >= wanted.size();
    state.ctag = everythingFetched ? calendar.ctag : std::string();
    if (useSync) state.syncToken = everythingFetched ? listing.syncToken : std::string();
    mirror.save();
    return counts;
}

}  // namespace dorvane::caldav
