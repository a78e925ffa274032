#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::caldav {

// Namespaces of the WebDAV and CalDAV elements we read.
inline constexpr std::string_view davNs = "DAV:";
inline constexpr std::string_view caldavNs = "urn:ietf:params:xml:ns:caldav";
inline constexpr std::string_view calendarServerNs = "http://calendarserver.org/ns/";
inline constexpr std::string_view appleIcalNs = "http://apple.com/ns/ical/";

// An XML element by namespace and local name, with its text and child elements.
struct XmlElement {
    std::string ns;
    std::string name;
    std::string text;  // the concatenated text of the element and its descendants
    std::vector<std::pair<std::string, std::string>> attributes;  // name (no namespace), value
    std::vector<XmlElement> children;

    bool is(std::string_view wantedNs, std::string_view wantedName) const {
        return ns == wantedNs && name == wantedName;
    }
    // The first child of that name, or null.
    const XmlElement* child(std::string_view wantedNs, std::string_view wantedName) const;
    // The value of the attribute `attributeName`, or empty.
    std::string attribute(std::string_view attributeName) const;
    // Whether a descendant at any depth bears that name.
    bool contains(std::string_view wantedNs, std::string_view wantedName) const;
    // The text of the first `href` child, or empty.
    std::string href() const;
};

// One <response> of a multistatus answer.
struct DavResponse {
    std::string href;  // as written, percent-encoded
    int status = 0;    // the response's own status (e.g. 404 for a deleted member), else 0
    std::vector<XmlElement> properties;  // those found (propstat 2xx)

    const XmlElement* property(std::string_view ns, std::string_view name) const;
    // The trimmed text of a property, or none when the server did not give it.
    std::optional<std::string> text(std::string_view ns, std::string_view name) const;
};

struct MultiStatus {
    std::vector<DavResponse> responses;
    std::string syncToken;  // of a sync-collection answer
};

// Reads a 207 Multi-Status body, namespace-aware, never fetching anything from the network nor
// expanding entities. None when it is not one; `error` then says why.
std::optional<MultiStatus> parseMultiStatus(std::string_view body, std::string& error);

// Reads the 207 Multi-Status body in `file` one <response> at a time, handing each to `each`,
// so that only one response is in memory at once. The sync token, when there is one; none when
// the file is not a multistatus, with `error` saying why.
std::optional<std::string> readMultiStatusFile(const std::filesystem::path& file,
                                               const std::function<void(DavResponse&&)>& each,
                                               std::string& error);

// "HTTP/1.1 404 Not Found" → 404; 0 when unreadable.
int statusOfLine(std::string_view statusLine);

// Escapes &, <, > and quotes for element text.
std::string xmlEscaped(std::string_view text);

}  // namespace dorvane::caldav
