#include "caldav/XandikosServer.h"

#include "caldav/ServerProcess.h"

namespace dorvane::test {

XandikosServer::XandikosServer() : m_port(freePort()) {
    m_pid = startServerProcess({"/usr/bin/xandikos", "-d", (m_folder / "storage").string(), "-l",
                                "127.0.0.1", "-p", std::to_string(m_port), "--defaults"},
                               m_folder / "xandikos.log", m_port, "xandikos");
}

XandikosServer::~XandikosServer() { stopServerProcess(m_pid); }

std::string XandikosServer::root() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void XandikosServer::put(const std::string& path, const std::string& icalendar) {
    sendSeedRequest({"PUT", url(path), icalendar, "text/calendar; charset=utf-8", "", "", ""});
}

void XandikosServer::remove(const std::string& path) {
    sendSeedRequest({"DELETE", url(path), "", "text/plain", "", "", ""});
}

}  // namespace dorvane::test
