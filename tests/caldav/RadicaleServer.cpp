#include "caldav/RadicaleServer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "caldav/ServerProcess.h"

namespace dorvane::test {

namespace fs = std::filesystem;

namespace {}  // namespace

RadicaleServer::RadicaleServer(Transport transport) : m_transport(transport) {
    // The login file: the password goes to htpasswd on its standard input, never as an argument.
    const fs::path users = m_folder / "users";
    const std::string command = "htpasswd -iBc '" + users.string() + "' " + user + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "w");
    if (!pipe) throw std::runtime_error("cannot run htpasswd");
    std::fputs(password, pipe);
    if (::pclose(pipe) != 0) throw std::runtime_error("htpasswd failed (apache2-utils installed?)");
    m_port = freePort();
    std::string tls;
    if (transport == Transport::Https) {
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (m_folder / "key.pem").string() + "' -out '" + certificateFile().string() +
            "' 2>/dev/null";
        if (std::system(make.c_str()) != 0)
            throw std::runtime_error("openssl could not make a certificate");
        tls = "ssl = True\ncertificate = " + certificateFile().string() +
              "\nkey = " + (m_folder / "key.pem").string() + "\n";
    }
    writeFile(m_folder / "config",
              "[server]\nhosts = 127.0.0.1:" + std::to_string(m_port) + "\n" + tls +
                  "[auth]\ntype = htpasswd\nhtpasswd_filename = " + users.string() +
                  "\nhtpasswd_encryption = bcrypt\n[rights]\ntype = owner_only\n"
                  "[storage]\nfilesystem_folder = " +
                  (m_folder / "collections").string() +
                  "\n[web]\ntype = none\n[logging]\nlevel = warning\n");
    start();
}

RadicaleServer::~RadicaleServer() { stop(); }

void RadicaleServer::start() {
    if (m_pid > 0) return;
    // The Debian package's command, run by the system's Python that has its module.
    m_pid = startServerProcess({"/usr/bin/radicale", "--config", (m_folder / "config").string()},
                               m_folder / "radicale.log", m_port, "Radicale");
}

void RadicaleServer::stop() { stopServerProcess(m_pid); }

std::string RadicaleServer::root() const {
    return std::string(m_transport == Transport::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(m_port) + "/";
}

long RadicaleServer::request(const std::string& method, const std::string& path,
                             const std::string& body, const std::string& contentType) {
    return sendSeedRequest({method, url(path), body, contentType, user, password,
                            m_transport == Transport::Https ? certificateFile().string() : ""});
}

void RadicaleServer::makeCalendar(const std::string& path, const std::string& displayName,
                                  const std::string& components) {
    request("MKCALENDAR", path,
            R"(<?xml version="1.0" encoding="utf-8"?>
<c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"
              xmlns:ic="http://apple.com/ns/ical/"><d:set><d:prop>
<d:displayname>)" +
                displayName +
                R"(</d:displayname><ic:calendar-color>#1f6febff</ic:calendar-color>
<c:supported-calendar-component-set><c:comp name=")" +
                components + R"("/></c:supported-calendar-component-set>
</d:prop></d:set></c:mkcalendar>)",
            "application/xml");
}

void RadicaleServer::makeAddressBook(const std::string& path, const std::string& displayName) {
    request("MKCOL", path,
            R"(<?xml version="1.0" encoding="utf-8"?>
<d:mkcol xmlns:d="DAV:" xmlns:cr="urn:ietf:params:xml:ns:carddav"><d:set><d:prop>
<d:resourcetype><d:collection/><cr:addressbook/></d:resourcetype>
<d:displayname>)" +
                displayName + R"(</d:displayname></d:prop></d:set></d:mkcol>)",
            "application/xml");
}

void RadicaleServer::put(const std::string& path, const std::string& icalendar) {
    request("PUT", path, icalendar, "text/calendar; charset=utf-8");
}

void RadicaleServer::remove(const std::string& path) { request("DELETE", path, "", "text/plain"); }

std::map<std::string, std::string> RadicaleServer::storageSnapshot() const {
    std::map<std::string, std::string> files;
    const fs::path storage = m_folder / "collections";
    if (!fs::exists(storage)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(storage)) {
        const std::string relative = fs::relative(entry.path(), storage).string();
        if (relative.find(".Radicale.cache") != std::string::npos ||
            relative.find(".Radicale.lock") != std::string::npos || !entry.is_regular_file()) {
            continue;
        }
        files[relative] = readFile(entry.path());
    }
    return files;
}

RadicaleServer& sharedRadicale() {
    static RadicaleServer server;
    return server;
}

std::string eventObject(const std::string& uid, const std::string& summary,
                        const std::string& startUtc, const std::string& extra) {
    return calendarText(
        eventText(uid, "DTSTART:" + startUtc + "\r\nDURATION:PT1H\r\n" + extra, summary));
}

}  // namespace dorvane::test
