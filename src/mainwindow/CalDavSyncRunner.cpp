#include "mainwindow/CalDavSyncRunner.h"

#include <QCoreApplication>

#include "calendar/caldav/AccountSync.h"
#include "mainwindow/BackgroundTasks.h"

namespace dorvane {

CalDavSyncRunner::CalDavSyncRunner(QObject* parent)
    : QObject(parent), m_tasks(std::make_unique<BackgroundTasks>()) {}

CalDavSyncRunner::~CalDavSyncRunner() {
    // The sync ends before this object does, so nothing it reports can reach a runner gone.
    m_tasks.reset();
}

void CalDavSyncRunner::start(std::vector<caldav::Account> accounts, std::filesystem::path root) {
    if (m_running) return;
    m_running = true;
    m_tasks->run(
        [this, accounts = std::move(accounts), root = std::move(root)](std::stop_token stop) {
            // Quitting stops the transfer at hand: each calendar keeps its last whole state.
            caldav::SyncOptions options;
            auto cancellation = std::make_shared<caldav::Cancellation>();
            options.cancellation = cancellation;
            const std::stop_callback cancelOnStop(stop, [cancellation] { cancellation->cancel(); });
            for (const caldav::Account& account : accounts) {
                if (stop.stop_requested()) break;
                const QString name = QString::fromStdString(account.name);
                caldav::syncAccount(
                    account, root,
                    [&](const std::string& calendar, int index, int count) {
                        const QString text = QCoreApplication::translate(
                                                 "CalDavSyncRunner", "Syncing %1: %2 (%3 of %4)…")
                                                 .arg(name, QString::fromStdString(calendar))
                                                 .arg(index + 1)
                                                 .arg(count);
                        // Delivered on the GUI thread while this runner lives: it waits for
                        // the sync before it ends.
                        QMetaObject::invokeMethod(
                            this, [this, text] { emit progress(text); }, Qt::QueuedConnection);
                    },
                    options);
            }
            QStringList failures;
            for (const std::string& line : caldav::failedSyncLines(accounts, root)) {
                failures << QString::fromStdString(line);
            }
            return failures;
        },
        [this](const QStringList& failures) {
            m_running = false;
            emit finished(failures);
        });
}

}  // namespace dorvane
