#pragma once

#include <optional>
#include <string>

namespace dorvane::caldav {

// An http(s) address taken apart (percent-encoding kept as written).
struct WebAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // without brackets for IPv6
    int port = 0;        // the explicit port, else the scheme's default
    std::string path;    // at least "/"
    std::string query;   // without "?", possibly empty

    // Reads `text`; a text without a scheme is taken as https. None when it is not an http(s)
    // address with a host; `error` then says why.
    static std::optional<WebAddress> parse(const std::string& text, std::string* error = nullptr);

    // `reference` (absolute, or relative such as an href or a Location header) resolved
    // against this address.
    std::optional<WebAddress> resolve(const std::string& reference) const;

    // The address written out; it never holds a user or password.
    std::string text() const;
    // "scheme://host:port": two addresses of one origin may share credentials.
    std::string origin() const;
    // The same address with the path ending in "/", as collections are named.
    WebAddress asCollection() const;

    friend bool operator==(const WebAddress&, const WebAddress&) = default;
};

// `text` with every web address in it (http, https, webcal, webcals) cut to its scheme and
// host: "https://calendar.example.com/…". For messages about an address that is a secret.
std::string withHostsOnly(const std::string& text);

// `text` with any "user:password@" removed from the address, for showing or logging an
// address the user typed.
std::string withoutCredentials(const std::string& text);

}  // namespace dorvane::caldav
