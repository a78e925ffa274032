#pragma once

#include <sys/types.h>

#include <string>

#include "support/TestSupport.h"

namespace dorvane::test {

// A xandikos server of its own on 127.0.0.1 (a free port) with its own storage folder and the
// default calendar it makes (/user/calendars/calendar/), stopped by its process id. Xandikos
// leaves logins to a server in front of it: it takes any.
class XandikosServer {
public:
    XandikosServer();
    ~XandikosServer();
    XandikosServer(const XandikosServer&) = delete;
    XandikosServer& operator=(const XandikosServer&) = delete;

    // "http://127.0.0.1:PORT/" and paths on it.
    std::string root() const;
    std::string url(const std::string& path) const { return root() + path.substr(1); }

    void put(const std::string& path, const std::string& icalendar);
    void remove(const std::string& path);

private:
    TemporaryFolder m_folder;
    int m_port = 0;
    pid_t m_pid = 0;
};

}  // namespace dorvane::test
