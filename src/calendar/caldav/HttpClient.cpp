#include "calendar/caldav/HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace dorvane::caldav {

namespace {

constexpr int maximumRedirects = 5;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char* methodName(HttpRequest::Method method) {
    switch (method) {
        case HttpRequest::Method::Propfind:
            return "PROPFIND";
        case HttpRequest::Method::Report:
            return "REPORT";
        case HttpRequest::Method::Get:
            return "GET";
    }
    return "GET";
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An address of this machine: 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6.
bool isLoopbackIp(const char* ip) {
    in_addr v4{};
    if (::inet_pton(AF_INET, ip, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, ip, &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

struct Received {
    std::string body;
    int bodyFile = -1;  // where the body goes instead of `body`, when open
    std::uint64_t bodyBytes = 0;
    std::map<std::string, std::string> headers;  // lower-cased names
    bool tooLarge = false;
    std::string writeError;  // why the body file could not be written
    std::string refusal;     // why the request was stopped before it was sent
    const HttpClientOptions* options = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const size_t length = size * count;
    if (received->bodyBytes + length > received->options->largestBody) {
        received->tooLarge = true;
        return 0;
    }
    if (received->bodyFile >= 0) {
        for (size_t written = 0; written < length;) {
            const ssize_t n = ::write(received->bodyFile, data + written, length - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                received->writeError = std::strerror(errno);
                return 0;
            }
            written += static_cast<size_t>(n);
        }
    } else {
        received->body.append(data, length);
    }
    received->bodyBytes += length;
    return length;
}

// Stops a transfer once its caller cancelled it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* received = static_cast<const Received*>(user);
    const auto& cancellation = received->options->cancellation;
    return cancellation && cancellation->cancelled() ? 1 : 0;
}

// Called once connected, before anything is sent: plain http goes only to this machine unless
// the caller allowed more.
int onConnected(void* user, char* primaryIp, char*, int, int) {
    auto* received = static_cast<Received*>(user);
    if (received->options->allowPlainHttp || isLoopbackIp(primaryIp)) return CURL_PREREQFUNC_OK;
    received->refusal = std::string("it is not encrypted and goes to ") + primaryIp +
                        ", which is not this machine; use https";
    return CURL_PREREQFUNC_ABORT;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const size_t length = size * count;
    std::string line(data, length);
    // A new status line starts the headers of another response (after a 100 Continue).
    if (line.rfind("HTTP/", 0) == 0) received->headers.clear();
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        received->headers[name] =
            first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    return length;
}

TransferFailure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:  // while connecting
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SSL_CONNECT_ERROR:
            return TransferFailure::CannotConnect;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return TransferFailure::CertificateNotTrusted;
        default:
            return TransferFailure::Other;
    }
}

}  // namespace

struct HttpClient::Impl {
    CURL* curl = nullptr;
    WebAddress credentialOrigin;
    Credentials credentials;
    std::optional<std::filesystem::path> caFile;
    HttpClientOptions options;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Impl() {
        if (curl) curl_easy_cleanup(curl);
        // The password leaves memory with the client.
        std::fill(credentials.password.begin(), credentials.password.end(), '\0');
    }

    void prepare(const HttpRequest& request, const WebAddress& address, Received& received,
                 curl_slist* headers) {
        curl_easy_reset(curl);
        errorText[0] = '\0';
        const std::string url = address.text();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const long deadline = std::max<long>(1, static_cast<long>(options.requestDeadline.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, deadline);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(deadline, 20000L));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &received);
        if (address.scheme == "http") {
            curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, onConnected);
            curl_easy_setopt(curl, CURLOPT_PREREQDATA, &received);
        }
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // An extra CA file adds to the system's store (kept through the CA folder).
        if (caFile) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile->c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Dorvane");
        if (address.origin() == credentialOrigin.origin() && !credentials.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_USERNAME, credentials.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials.password.c_str());
        }
        if (request.method == HttpRequest::Method::Get) {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, methodName(request.method));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
};

HttpClient::HttpClient(WebAddress credentialOrigin, Credentials credentials,
                       std::optional<std::filesystem::path> caFile, HttpClientOptions options)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
    initialiseCurlOnce();
    m_impl->curl = curl_easy_init();
    m_impl->credentialOrigin = std::move(credentialOrigin);
    m_impl->credentials = std::move(credentials);
    m_impl->caFile = std::move(caFile);
}

HttpClient::~HttpClient() = default;

const WebAddress& HttpClient::credentialOrigin() const { return m_impl->credentialOrigin; }

HttpResponse HttpClient::send(const HttpRequest& request) {
    if (!m_impl->curl) throw TransferError(TransferFailure::Other, "cannot start libcurl");
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Expect:");
    for (const std::string& line : request.headers)
        headers = curl_slist_append(headers, line.c_str());
    std::string depth;
    if (request.method != HttpRequest::Method::Get) {
        headers = curl_slist_append(headers, "Content-Type: application/xml; charset=utf-8");
        if (request.depth) {
            depth = "Depth: " + std::to_string(*request.depth);
            headers = curl_slist_append(headers, depth.c_str());
        }
    }
    struct HeaderList {
        curl_slist* list;
        ~HeaderList() { curl_slist_free_all(list); }
    } headerList{headers};

    struct BodyFile {
        int fd = -1;
        ~BodyFile() {
            if (fd >= 0) ::close(fd);
        }
    } bodyFile;

    const HttpClientOptions& options = m_impl->options;
    WebAddress address = request.address;
    for (int hop = 0;; ++hop) {
        if (options.cancellation && options.cancellation->cancelled()) {
            throw TransferError(TransferFailure::Cancelled, "cancelled");
        }
        if (address.scheme == "http" && m_impl->credentialOrigin.scheme == "https") {
            throw TransferError(TransferFailure::Refused,
                                address.text() +
                                    " is not encrypted, though the account is; not "
                                    "fetched");
        }
        Received received;
        received.options = &options;
        if (request.bodyFile) {
            if (bodyFile.fd >= 0) ::close(bodyFile.fd);
            bodyFile.fd = ::open(request.bodyFile->c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (bodyFile.fd < 0) {
                throw TransferError(
                    TransferFailure::Other,
                    "cannot write " + request.bodyFile->string() + ": " + std::strerror(errno));
            }
            received.bodyFile = bodyFile.fd;
        }
        m_impl->prepare(request, address, received, headers);
        const CURLcode code = curl_easy_perform(m_impl->curl);

        curl_off_t downloaded = 0, uploaded = 0;
        long headerBytes = 0, requestBytes = 0;
        curl_easy_getinfo(m_impl->curl, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
        curl_easy_getinfo(m_impl->curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        curl_easy_getinfo(m_impl->curl, CURLINFO_HEADER_SIZE, &headerBytes);
        curl_easy_getinfo(m_impl->curl, CURLINFO_REQUEST_SIZE, &requestBytes);
        ++m_totals.requests;
        m_totals.bytesReceived += static_cast<std::uint64_t>(downloaded + headerBytes);
        m_totals.bytesSent += static_cast<std::uint64_t>(uploaded + requestBytes);
        m_totals.bodyBytes += received.bodyBytes;

        if (received.tooLarge) {
            throw TransferError(TransferFailure::TooLarge,
                                "the answer of " + address.text() + " is too large");
        }
        if (!received.writeError.empty()) {
            throw TransferError(
                TransferFailure::Other,
                "cannot write " + request.bodyFile->string() + ": " + received.writeError);
        }
        if (!received.refusal.empty()) {
            throw TransferError(TransferFailure::Refused,
                                address.text() + " not fetched: " + received.refusal);
        }
        if (code == CURLE_ABORTED_BY_CALLBACK) {
            throw TransferError(TransferFailure::Cancelled, "cancelled");
        }
        curl_off_t connected = 0;
        curl_easy_getinfo(m_impl->curl, CURLINFO_CONNECT_TIME_T, &connected);
        if (code == CURLE_OPERATION_TIMEDOUT && connected > 0) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::duration<double>>(options.requestDeadline);
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", seconds.count());
            throw TransferError(
                TransferFailure::TimedOut,
                "no complete answer from " + address.text() + " within " + limit + " seconds");
        }
        if (code != CURLE_OK) {
            std::string detail =
                m_impl->errorText[0] ? m_impl->errorText : curl_easy_strerror(code);
            throw TransferError(failureOf(code), detail);
        }
        long status = 0;
        curl_easy_getinfo(m_impl->curl, CURLINFO_RESPONSE_CODE, &status);
        const auto location = received.headers.find("location");
        if (!isRedirect(status) || location == received.headers.end() || location->second.empty()) {
            return HttpResponse{status, std::move(received.body), address,
                                std::move(received.headers)};
        }
        if (hop + 1 > maximumRedirects) {
            throw TransferError(TransferFailure::Refused,
                                "too many redirects from " + request.address.text());
        }
        auto next = address.resolve(location->second);
        if (!next) {
            throw TransferError(TransferFailure::Other,
                                address.text() + " redirects to an address that cannot be read");
        }
        if (address.scheme == "https" && next->scheme != "https") {
            throw TransferError(TransferFailure::Refused, address.text() +
                                                              " redirects to the unencrypted " +
                                                              next->text() + "; not followed");
        }
        address = std::move(*next);
    }
}

}  // namespace dorvane::caldav
