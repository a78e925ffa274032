#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <vector>

#include "calendar/caldav/Account.h"

namespace dorvane {

class BackgroundTasks;

// Syncs CalDAV accounts on a thread of its own, so the window never waits on the network;
// reports progress and the end through signals delivered on the GUI thread. Destroying it (the
// window closing) cancels a sync still running, within about a second, and waits for it; its
// results reach nothing then.
class CalDavSyncRunner : public QObject {
    Q_OBJECT
public:
    explicit CalDavSyncRunner(QObject* parent = nullptr);
    ~CalDavSyncRunner() override;

    // Starts syncing `accounts` into their mirrors under `root`; ignored while a sync runs.
    void start(std::vector<caldav::Account> accounts, std::filesystem::path root);
    bool isRunning() const { return m_running; }

signals:
    // "Syncing Work (2 of 3)…"
    void progress(const QString& text);
    // One line per account that failed: its name, why, and when it last synced.
    void finished(const QStringList& failureLines);

private:
    bool m_running = false;
    std::unique_ptr<BackgroundTasks> m_tasks;
};

}  // namespace dorvane
