#include "caldav/StallingHttpServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace dorvane::test {

namespace {

// Waits up to 100 ms for `fd` to be ready for `events`.
bool ready(int fd, short events) {
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, 100) > 0;
}

}  // namespace

StallingHttpServer::StallingHttpServer(const std::string& bindAddress, Handler handler)
    : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        throw std::runtime_error("cannot listen on " + bindAddress);
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

StallingHttpServer::~StallingHttpServer() {
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

void StallingHttpServer::serve() {
    while (!m_stopping) {
        if (!ready(m_listener, POLLIN)) continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void StallingHttpServer::answer(int connection) {
    std::string head;
    char buffer[4096];
    while (!m_stopping && head.find("\r\n\r\n") == std::string::npos) {
        if (!ready(connection, POLLIN)) continue;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    if (m_stopping) return;
    ++m_requests;
    const Answer reply = m_handler(head.substr(0, head.find("\r\n\r\n") + 2));
    const std::string length = reply.endless
                                   ? std::string("Transfer-Encoding: chunked")
                                   : "Content-Length: " + std::to_string(reply.body.size());
    const std::string start = "HTTP/1.1 " + std::to_string(reply.status) +
                              " Answer\r\nContent-Type: " + reply.contentType + "\r\n" + length +
                              "\r\nConnection: close\r\n\r\n";
    ::send(connection, start.data(), start.size(), MSG_NOSIGNAL);
    if (reply.endless) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", reply.body.size());
        const std::string chunk = size + reply.body + "\r\n";
        while (!m_stopping) {
            if (!ready(connection, POLLOUT)) continue;
            if (::send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
        }
        return;
    }
    if (reply.pausePerByte.count() == 0) {
        ::send(connection, reply.body.data(), reply.body.size(), MSG_NOSIGNAL);
        return;
    }
    for (char byte : reply.body) {
        if (m_stopping) return;
        std::this_thread::sleep_for(reply.pausePerByte);
        if (::send(connection, &byte, 1, MSG_NOSIGNAL) != 1) return;
    }
}

std::string nonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* item = list; item && found.empty(); item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN];
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) found = text;
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace dorvane::test
