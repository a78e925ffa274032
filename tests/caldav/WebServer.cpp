#include "caldav/WebServer.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "caldav/ServerProcess.h"

namespace dorvane::test {

namespace fs = std::filesystem;

WebServer::WebServer(const std::string& wellKnownRedirect) {
    const fs::path logins = m_folder / "htpasswd";
    const std::string command = "htpasswd -imc '" + logins.string() + "' " + user + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "w");
    if (!pipe) throw std::runtime_error("cannot run htpasswd");
    std::fputs(password, pipe);
    if (::pclose(pipe) != 0) throw std::runtime_error("htpasswd failed (apache2-utils installed?)");
    fs::create_directories(m_folder / "www" / "private");
    fs::create_directories(m_folder / "temp");
    m_port = freePort();
    const std::string folder = m_folder.path().string();
    const std::string redirect =
        wellKnownRedirect.empty()
            ? std::string()
            : "    location = /.well-known/caldav { return 301 " + wellKnownRedirect + "; }\n";
    // Run as root (a container's CI), nginx would hand its requests to a user that cannot
    // read the temporary folder.
    const std::string runAs = ::geteuid() == 0 ? "user root root;\n" : "";
    writeFile(m_folder / "nginx.conf",
              runAs + "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder +
                  "/nginx.pid;\nerror_log " + folder +
                  "/error.log warn;\nevents { worker_connections 64; }\nhttp {\n"
                  "  types { text/calendar ics; text/plain txt; }\n"
                  "  default_type application/octet-stream;\n"
                  "  log_format requests '$request_method|$uri|$status|$bytes_sent|"
                  "$body_bytes_sent|$http_if_none_match|$http_if_modified_since';\n"
                  "  access_log " +
                  folder + "/access.log requests;\n  client_body_temp_path " + folder +
                  "/temp/body;\n  proxy_temp_path " + folder +
                  "/temp/proxy;\n  fastcgi_temp_path " + folder +
                  "/temp/fastcgi;\n  uwsgi_temp_path " + folder +
                  "/temp/uwsgi;\n  scgi_temp_path " + folder +
                  "/temp/scgi;\n  gzip on;\n  gzip_types text/calendar;\n  gzip_min_length 0;\n"
                  "  server {\n    listen 127.0.0.1:" +
                  std::to_string(m_port) + ";\n    root " + folder + "/www;\n" + redirect +
                  "    location /private/ { auth_basic feeds; auth_basic_user_file " +
                  logins.string() + "; }\n  }\n}\n");
    start();
}

WebServer::~WebServer() { stop(); }

void WebServer::start() {
    if (m_pid > 0) return;
    m_pid = startServerProcess({"/usr/sbin/nginx", "-p", m_folder.path().string(), "-c",
                                (m_folder / "nginx.conf").string()},
                               m_folder / "nginx.log", m_port, "nginx");
}

void WebServer::stop() { stopServerProcess(m_pid); }

std::string WebServer::root() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

void WebServer::publish(const std::string& path, const std::string& content) {
    const fs::path file = m_folder / "www" / path.substr(1);
    fs::create_directories(file.parent_path());
    // Renamed into place, as a publisher replaces a feed: no request sees half a file.
    const fs::path part = file.string() + ".part";
    writeFile(part, content);
    fs::rename(part, file);
}

std::vector<WebServer::Request> WebServer::requests() const {
    std::vector<Request> result;
    std::istringstream lines(fs::exists(m_folder / "access.log") ? readFile(m_folder / "access.log")
                                                                 : std::string());
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
        if (fields.size() < 7) fields.resize(7);
        auto orNone = [](const std::string& value) { return value == "-" ? std::string() : value; };
        result.push_back({fields[0], fields[1], std::atoi(fields[2].c_str()),
                          std::atol(fields[3].c_str()), std::atol(fields[4].c_str()),
                          orNone(fields[5]), orNone(fields[6])});
    }
    return result;
}

}  // namespace dorvane::test
