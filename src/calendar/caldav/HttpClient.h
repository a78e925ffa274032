#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "calendar/caldav/WebAddress.h"

namespace dorvane::caldav {

// Why a request found no answer.
enum class TransferFailure {
    CannotConnect,          // no route, refused, name unknown, timed out, connection dropped
    CertificateNotTrusted,  // the server's certificate failed verification
    Refused,                // we would not send it: redirect to plain http or too many redirects
    Other,
};

class TransferError : public std::runtime_error {
public:
    TransferError(TransferFailure failure, const std::string& message)
        : std::runtime_error(message), m_failure(failure) {}
    TransferFailure failure() const { return m_failure; }

private:
    TransferFailure m_failure;
};

// A read-only WebDAV request: PROPFIND, REPORT or GET.
struct HttpRequest {
    enum class Method { Propfind, Report, Get };
    Method method = Method::Get;
    WebAddress address;
    std::optional<int> depth;  // the Depth header, when set
    std::string body;          // XML for PROPFIND and REPORT
};

struct HttpResponse {
    long status = 0;
    std::string body;    // decompressed
    WebAddress address;  // where the answer came from, after redirects
};

// What the transfers of one client have cost so far.
struct TransferTotals {
    int requests = 0;
    std::uint64_t bytesReceived = 0;  // headers and bodies as they came over the wire
    std::uint64_t bytesSent = 0;
    std::uint64_t bodyBytes = 0;  // bodies after decompression
};

// An HTTP client that can only read: it sends PROPFIND, REPORT and GET, nothing else.
// Certificates are always verified (against the system's store, plus `caFile` when given);
// responses may come compressed; redirects are followed keeping the method, never from https
// to http, and credentials go only to the origin they were given for. One client reuses its
// connection across requests; use it from one thread at a time.
class HttpClient {
public:
    struct Credentials {
        std::string user;
        std::string password;
    };

    HttpClient(WebAddress credentialOrigin, Credentials credentials,
               std::optional<std::filesystem::path> caFile);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends `request`, following up to 5 redirects; any HTTP status is an answer. Throws
    // TransferError when there is none.
    HttpResponse send(const HttpRequest& request);

    const TransferTotals& totals() const { return m_totals; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TransferTotals m_totals;
};

}  // namespace dorvane::caldav
