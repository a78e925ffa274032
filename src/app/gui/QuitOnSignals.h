#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace dorvane {

// Runs a quit sequence from the event loop when SIGTERM, SIGHUP or SIGINT arrives (logging out
// of the desktop sends these). The signal handler only writes a byte to a pipe; the event loop
// reads it and calls `onSignal`, so nothing unsafe runs inside the handler. One at a time; the
// previous handlers come back when it goes.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void readSignal();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace dorvane
