#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calendar/caldav/WebAddress.h"

namespace dorvane::caldav {

// Why a request found no answer.
enum class TransferFailure {
    CannotConnect,          // no route, refused, name unknown, timed out, connection dropped
    CertificateNotTrusted,  // the server's certificate failed verification
    Refused,    // we would not send it: plain http where it is not allowed, too many redirects
    TimedOut,   // no complete answer within the request deadline
    Cancelled,  // the caller cancelled it
    TooLarge,   // the answer exceeded the largest body we accept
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
    // When set, the answer's body goes to this file (created or emptied, mode 0600) instead of
    // HttpResponse::body, so a large body never sits in memory.
    std::optional<std::filesystem::path> bodyFile;
    std::vector<std::string> headers = {};  // further header lines ("If-None-Match: \"x\"")
};

struct HttpResponse {
    long status = 0;
    std::string body;    // decompressed; empty when the request named a bodyFile
    WebAddress address;  // where the answer came from, after redirects
    // The headers of the final answer by lower-cased name (the last of a repeated one).
    std::map<std::string, std::string> headers;
};

// What the transfers of one client have cost so far.
struct TransferTotals {
    int requests = 0;
    std::uint64_t bytesReceived = 0;  // headers and bodies as they came over the wire
    std::uint64_t bytesSent = 0;
    std::uint64_t bodyBytes = 0;  // bodies after decompression
};

// Set from any thread to stop the transfers of every client that holds it: a transfer under
// way ends within about a second with TransferFailure::Cancelled, and no new one starts.
class Cancellation {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};

// How long one request may take when nothing else is said.
inline constexpr std::chrono::seconds kDefaultRequestDeadline{60};
// The largest body of an answer taken, when nothing else is said: a calendar of many years fits
// easily; an endless answer is stopped.
inline constexpr std::uint64_t kLargestBody = std::uint64_t{512} * 1024 * 1024;

struct HttpClientOptions {
    // The longest one request may take, from resolving the name to the last byte of the answer.
    std::chrono::milliseconds requestDeadline = kDefaultRequestDeadline;
    // Stops the client's transfers once cancelled; none means they run to their deadline.
    std::shared_ptr<const Cancellation> cancellation;
    // Plain http to a server that is not this machine. Without it, a plain http request is
    // sent only when the address actually connected to is a loopback address (127.0.0.0/8,
    // ::1), whatever the host name says.
    bool allowPlainHttp = false;
    // The largest body taken; a longer one ends the transfer with TransferFailure::TooLarge.
    std::uint64_t largestBody = kLargestBody;
};

// An HTTP client that can only read: it sends PROPFIND, REPORT and GET, nothing else.
// Certificates are always verified (against the system's store, plus `caFile` when given);
// responses may come compressed; redirects are followed keeping the method, never from https
// to http, and credentials go only to the origin they were given for. A client whose
// credential origin is https sends nothing over plain http. One client reuses its
// connection across requests; use it from one thread at a time.
class HttpClient {
public:
    struct Credentials {
        std::string user;
        std::string password;
    };

    HttpClient(WebAddress credentialOrigin, Credentials credentials,
               std::optional<std::filesystem::path> caFile, HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends `request`, following up to 5 redirects; any HTTP status is an answer. Throws
    // TransferError when there is none, when the deadline passed, when cancelled, or when the
    // request would go over plain http where it may not.
    HttpResponse send(const HttpRequest& request);

    const TransferTotals& totals() const { return m_totals; }
    // The origin the credentials are sent to, and only to.
    const WebAddress& credentialOrigin() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TransferTotals m_totals;
};

}  // namespace dorvane::caldav
