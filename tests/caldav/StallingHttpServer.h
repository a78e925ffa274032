#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace dorvane::test {

// A small HTTP/1.1 server on a thread of its own, for what a well-behaved server never does:
// answer slowly, byte by byte, or not at all. It listens on `bindAddress` (a numeric IPv4
// address) at a free port, answers one connection at a time and closes each after its answer.
// Destroying it stops it, also in the middle of an answer.
class StallingHttpServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        // Sent between two bytes of the body; zero sends it at once.
        std::chrono::milliseconds pausePerByte{0};
        std::string contentType = "text/plain";
        // The body is sent chunked, again and again, until the client hangs up.
        bool endless = false;
    };
    // Called with the head of each request (request line and headers), on the server's thread.
    using Handler = std::function<Answer(const std::string& requestHead)>;

    StallingHttpServer(const std::string& bindAddress, Handler handler);
    ~StallingHttpServer();
    StallingHttpServer(const StallingHttpServer&) = delete;
    StallingHttpServer& operator=(const StallingHttpServer&) = delete;

    int port() const { return m_port; }
    // The requests whose head was read so far.
    int requests() const { return m_requests.load(); }

private:
    void serve();
    void answer(int connection);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// The first IPv4 address of this machine that is not a loopback address, or empty.
std::string nonLoopbackAddress();

}  // namespace dorvane::test
