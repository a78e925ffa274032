#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace dorvane::test {

// An nginx of its own on 127.0.0.1 (a free port) serving the files of its folder www(): .ics
// files as text/calendar, gzip-compressed for clients that accept it, with nginx's own ETag,
// Last-Modified and 304 answers; the files under www()/private/ only with the login below. Its
// access log tells what each request cost. Stopped by its process id.
class WebServer {
public:
    static constexpr const char* user = "grace";
    static constexpr const char* password = "feed pass 9";

    // `wellKnownRedirect`, when given, is where /.well-known/caldav redirects to (301).
    explicit WebServer(const std::string& wellKnownRedirect = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    void start();
    void stop();

    // "http://127.0.0.1:PORT/" and paths on it.
    std::string root() const;
    std::string url(const std::string& path) const { return root() + path.substr(1); }
    // Puts `content` at `path` ("/feeds/x.ics") of the server.
    void publish(const std::string& path, const std::string& content);

    struct Request {
        std::string method, path;
        int status = 0;
        long bytesSent = 0;      // all the answer sent, headers included
        long bodyBytesSent = 0;  // its body (compressed when sent so)
        std::string ifNoneMatch, ifModifiedSince;
    };
    // Every request served so far, in order.
    std::vector<Request> requests() const;

private:
    TemporaryFolder m_folder;
    int m_port = 0;
    pid_t m_pid = 0;
};

}  // namespace dorvane::test
