#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "calendar/caldav/DavXml.h"
#include "calendar/caldav/HttpClient.h"
#include "calendar/caldav/SyncFailure.h"

namespace dorvane::caldav {

// The answer of a PROPFIND or REPORT: the multistatus, and the address it came from (after
// redirects), against which its hrefs resolve.
struct DavAnswer {
    MultiStatus multistatus;
    WebAddress address;
};

// PROPFIND and REPORT over an HttpClient, with failures turned into SyncFailure.
class DavSession {
public:
    explicit DavSession(HttpClient& client) : m_client(client) {}

    // A 207 answer; none for 404, 405 and 501 (nothing there); throws SyncFailure otherwise.
    std::optional<DavAnswer> propfind(const WebAddress& address, int depth,
                                      const std::string& body);
    // A 207 answer; throws SyncFailure otherwise, with the status in `status` when there was one.
    DavAnswer report(const WebAddress& address, std::optional<int> depth, const std::string& body,
                     int* status = nullptr);

    // A REPORT whose 207 answer goes to `bodyFile` and is read from there one response at a
    // time, each handed to `each` with the address its hrefs resolve against; throws
    // SyncFailure otherwise.
    void reportEach(const WebAddress& address, std::optional<int> depth, const std::string& body,
                    const std::filesystem::path& bodyFile,
                    const std::function<void(DavResponse&&, const WebAddress&)>& each);

    HttpClient& client() { return m_client; }

private:
    HttpResponse send(const HttpRequest& request);
    DavAnswer parsed(const HttpResponse& response);

    HttpClient& m_client;
};

// Turns a failed transfer into the failure shown for `address`.
SyncFailure failureOf(const TransferError& error, const WebAddress& address);

}  // namespace dorvane::caldav
