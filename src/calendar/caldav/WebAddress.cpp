#include "calendar/caldav/WebAddress.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <string_view>

namespace dorvane::caldav {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || !value) return {};
    std::string result(value);
    curl_free(value);
    return result;
}

std::optional<WebAddress> fromHandle(CURLU* url, std::string* error) {
    WebAddress address;
    address.scheme = part(url, CURLUPART_SCHEME);
    if (address.scheme != "http" && address.scheme != "https") {
        if (error) *error = "only http and https addresses are supported";
        return std::nullopt;
    }
    address.host = part(url, CURLUPART_HOST);
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    if (address.host.empty()) {
        if (error) *error = "the address has no server name";
        return std::nullopt;
    }
    const std::string port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    address.port = port.empty() ? 0 : std::stoi(port);
    address.path = part(url, CURLUPART_PATH);
    if (address.path.empty()) address.path = "/";
    address.query = part(url, CURLUPART_QUERY);
    return address;
}

std::string hostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

std::optional<WebAddress> WebAddress::parse(const std::string& text, std::string* error) {
    // Without a scheme, CURLU_DEFAULT_SCHEME takes https.
    UrlHandle url(curl_url());
    const CURLUcode code =
        curl_url_set(url.get(), CURLUPART_URL, text.c_str(),
                     CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
    if (code != CURLUE_OK) {
        if (error) *error = std::string("not a web address (") + curl_url_strerror(code) + ")";
        return std::nullopt;
    }
    return fromHandle(url.get(), error);
}

std::optional<WebAddress> WebAddress::resolve(const std::string& reference) const {
    UrlHandle url(curl_url());
    if (curl_url_set(url.get(), CURLUPART_URL, text().c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    return fromHandle(url.get(), nullptr);
}

std::string WebAddress::text() const {
    const bool defaultPort = (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
    std::string result = scheme + "://" + hostForUrl(host);
    if (!defaultPort && port != 0) result += ":" + std::to_string(port);
    result += path;
    if (!query.empty()) result += "?" + query;
    return result;
}

std::string WebAddress::origin() const {
    return scheme + "://" + hostForUrl(host) + ":" + std::to_string(port);
}

WebAddress WebAddress::asCollection() const {
    WebAddress result = *this;
    if (result.path.empty() || result.path.back() != '/') result.path += '/';
    return result;
}

std::string withHostsOnly(const std::string& text) {
    static constexpr std::string_view schemes[] = {"https://", "http://", "webcals://",
                                                   "webcal://"};
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    auto schemeAt = [&](std::size_t at) -> std::size_t {
        for (const std::string_view scheme : schemes) {
            if (text.size() - at < scheme.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < scheme.size() && same; ++i) {
                same = lower(text[at + i]) == scheme[i];
            }
            if (same) return scheme.size();
        }
        return 0;
    };
    auto endsWord = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' ||
               c == '>';
    };
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t schemeLength = schemeAt(at);
        if (schemeLength == 0) {
            result += text[at++];
            continue;
        }
        std::size_t end = at + schemeLength;
        while (end < text.size() && !endsWord(text[end])) ++end;
        // Punctuation closing the sentence is not part of the address.
        std::size_t wordEnd = end;
        while (wordEnd > at + schemeLength &&
               std::string_view(":;,.)").find(text[wordEnd - 1]) != std::string_view::npos) {
            --wordEnd;
        }
        const std::size_t hostStart = at + schemeLength;
        std::size_t hostEnd = text.find_first_of("/?#", hostStart);
        if (hostEnd == std::string::npos || hostEnd > wordEnd) hostEnd = wordEnd;
        std::string authority = text.substr(hostStart, hostEnd - hostStart);
        if (const auto userEnd = authority.rfind('@'); userEnd != std::string::npos) {
            authority = authority.substr(userEnd + 1);
        }
        result +=
            text.substr(at, schemeLength) + authority + "/…" + text.substr(wordEnd, end - wordEnd);
        at = end;
    }
    return result;
}

std::string withoutCredentials(const std::string& text) {
    if (auto address = WebAddress::parse(text)) return address->text();
    // Not an address we can read: still cut anything before an '@' of the authority.
    const auto schemeEnd = text.find("://");
    const auto start = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const auto authorityEnd = text.find_first_of("/?#", start);
    const auto at = text.rfind('@', authorityEnd == std::string::npos ? text.size() : authorityEnd);
    if (at == std::string::npos || at < start) return text;
    return text.substr(0, start) + text.substr(at + 1);
}

}  // namespace dorvane::caldav
