#include "calendar/caldav/DavSession.h"

namespace dorvane::caldav {

namespace {

SyncFailure statusFailure(long status, const WebAddress& address, const WebAddress& loginOrigin) {
    if (status == 401 && address.origin() != loginOrigin.origin()) {
        // Redirected to another host, which asked for the login it was never sent.
        const WebAddress given{loginOrigin.scheme, loginOrigin.host, loginOrigin.port, "/", ""};
        return SyncFailure(FailureKind::Unauthorized,
                           given.text() + " sent us on to " + address.text() +
                               ", another host, which asks for a login (401); the login is "
                               "never sent to another host: give " +
                               address.text() + " as the account's address");
    }
    if (status == 401) {
        return SyncFailure(FailureKind::Unauthorized,
                           "wrong user name or password (401) for " + address.text());
    }
    return SyncFailure(FailureKind::NotCalDav, address.text() + " answered with status " +
                                                   std::to_string(status) +
                                                   "; not a CalDAV server?");
}

}  // namespace

SyncFailure failureOf(const TransferError& error, const WebAddress& address) {
    switch (error.failure()) {
        case TransferFailure::CannotConnect:
            return SyncFailure(FailureKind::CannotConnect,
                               "cannot connect to " + address.text() + ": " + error.what());
        case TransferFailure::CertificateNotTrusted:
            return SyncFailure(
                FailureKind::CertificateNotTrusted,
                "the certificate of " + address.text() + " is not trusted: " + error.what());
        case TransferFailure::TimedOut:
            return SyncFailure(FailureKind::CannotConnect, error.what());
        case TransferFailure::Refused:
        case TransferFailure::Cancelled:
        case TransferFailure::TooLarge:
        case TransferFailure::Other:
            break;
    }
    return SyncFailure(FailureKind::Other, error.what());
}

HttpResponse DavSession::send(const HttpRequest& request) {
    try {
        return m_client.send(request);
    } catch (const TransferError& error) {
        throw failureOf(error, request.address);
    }
}

DavAnswer DavSession::parsed(const HttpResponse& response) {
    std::string error;
    auto multistatus = parseMultiStatus(response.body, error);
    if (!multistatus) {
        throw SyncFailure(FailureKind::NotCalDav, response.address.text() + ": " + error);
    }
    return DavAnswer{std::move(*multistatus), response.address};
}

std::optional<DavAnswer> DavSession::propfind(const WebAddress& address, int depth,
                                              const std::string& body) {
    const HttpResponse response = send({HttpRequest::Method::Propfind, address, depth, body, {}});
    if (response.status == 404 || response.status == 405 || response.status == 501) {
        return std::nullopt;
    }
    if (response.status != 207)
        throw statusFailure(response.status, response.address, m_client.credentialOrigin());
    return parsed(response);
}

DavAnswer DavSession::report(const WebAddress& address, std::optional<int> depth,
                             const std::string& body, int* status) {
    const HttpResponse response = send({HttpRequest::Method::Report, address, depth, body, {}});
    if (status) *status = static_cast<int>(response.status);
    if (response.status != 207)
        throw statusFailure(response.status, response.address, m_client.credentialOrigin());
    return parsed(response);
}

void DavSession::reportEach(const WebAddress& address, std::optional<int> depth,
                            const std::string& body, const std::filesystem::path& bodyFile,
                            const std::function<void(DavResponse&&, const WebAddress&)>& each) {
    const HttpResponse response =
        send({HttpRequest::Method::Report, address, depth, body, bodyFile});
    if (response.status != 207)
        throw statusFailure(response.status, response.address, m_client.credentialOrigin());
    std::string error;
    const auto token = readMultiStatusFile(
        bodyFile, [&](DavResponse&& item) { each(std::move(item), response.address); }, error);
    if (!token) throw SyncFailure(FailureKind::NotCalDav, response.address.text() + ": " + error);
}

}  // namespace dorvane::caldav
