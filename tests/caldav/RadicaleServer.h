#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/TestSupport.h"

namespace dorvane::test {

// A Radicale server of its own on 127.0.0.1 (a free port), with its own storage folder and
// htpasswd (bcrypt) logins, stopped by its process id. Seeding uses the methods Dorvane never
// sends (MKCALENDAR, MKCOL, PUT, DELETE), with libcurl directly.
class RadicaleServer {
public:
    static constexpr const char* user = "ada";
    static constexpr const char* password = "correct horse battery staple";

    enum class Transport { Http, Https };
    // Https: a self-signed certificate for 127.0.0.1, made for this server (certificateFile()).
    explicit RadicaleServer(Transport transport = Transport::Http);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    void start();
    void stop();
    bool running() const { return m_pid > 0; }

    std::filesystem::path certificateFile() const { return m_folder / "cert.pem"; }

    // "http://127.0.0.1:PORT/" (https with TLS) and paths on it.
    std::string root() const;
    std::string url(const std::string& path) const { return root() + path.substr(1); }

    // Creates a calendar collection at `path` holding `components` (e.g. "VEVENT").
    void makeCalendar(const std::string& path, const std::string& displayName,
                      const std::string& components = "VEVENT");
    void makeAddressBook(const std::string& path, const std::string& displayName);
    void put(const std::string& path, const std::string& icalendar);
    void remove(const std::string& path);

    // Every file of the server's storage with its content, except Radicale's own caches and
    // locks, which it rewrites while answering reads.
    std::map<std::string, std::string> storageSnapshot() const;

private:
    long request(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& contentType);

    TemporaryFolder m_folder;
    Transport m_transport;
    int m_port = 0;
    pid_t m_pid = 0;
};

// The server every test of the program shares, started on first use.
RadicaleServer& sharedRadicale();

// A VEVENT calendar object with the given UID, summary and start (UTC, "20270105T090000Z").
std::string eventObject(const std::string& uid, const std::string& summary,
                        const std::string& startUtc, const std::string& extra = "");

}  // namespace dorvane::test
