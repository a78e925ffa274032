/*
 * Turns three signals into a callback on the event loop through a socket pair: the handler writes
 * a byte to one end, and a notifier on the other end wakes readSignal(). The pair and the saved
 * handlers are file-wide because a signal handler receives no object, which is why only one
 * instance may live at a time.
 */
#include "app/gui/QuitOnSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace dorvane {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// [0] is written by the handler, [1] read by the event loop.
int pipeEnds[2] = {-1, -1};
struct sigaction previous[kSignals.size()];

void writeSignalNumber(int signal) {
    // write() may change errno, and the interrupted code may be about to read its own value.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    // Nothing more can be done in a handler when the pipe is full: a byte is already waiting.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    // Non-blocking ends keep the handler from hanging on a full buffer and let the read loop in
    // readSignal() stop once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qWarning("dorvane: cannot watch for the end of the session: %s", std::strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);

    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The handlers go in last, when the descriptors they write to already exist.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
}

QuitOnSignals::~QuitOnSignals() {
    // A negative end means the constructor gave up before installing a handler, so there is
    // nothing to restore.
    if (pipeEnds[0] < 0) return;
    // Handlers are put back before the ends are closed, or a late signal would write to a closed
    // descriptor.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitOnSignals::readSignal() {
    char bytes[16];
    // Drains all waiting bytes, so signals that arrive close together lead to one callback.
    while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
    }
    if (m_onSignal) m_onSignal();
}

}  // namespace dorvane
