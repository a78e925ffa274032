#pragma once

#include <stdexcept>
#include <string>

namespace dorvane::caldav {

// Why talking to an account's server failed, in the terms shown to the user.
enum class FailureKind {
    CannotConnect,          // the server could not be reached
    Unauthorized,           // the server refused the user name or password (401)
    CertificateNotTrusted,  // TLS verification failed
    NotCalDav,              // the server answered, but not as a CalDAV server
    Password,               // the password could not be had (command, netrc, secret service)
    Other,
};

class SyncFailure : public std::runtime_error {
public:
    SyncFailure(FailureKind kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind) {}
    FailureKind kind() const { return m_kind; }

private:
    FailureKind m_kind;
};

}  // namespace dorvane::caldav
