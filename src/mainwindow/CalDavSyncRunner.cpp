#include "mainwindow/CalDavSyncRunner.h"

#include <QCoreApplication>
#include <QPointer>
#include <thread>

#include "calendar/caldav/AccountSync.h"

namespace dorvane {

CalDavSyncRunner::CalDavSyncRunner(QObject* parent) : QObject(parent) {}

CalDavSyncRunner::~CalDavSyncRunner() = default;

void CalDavSyncRunner::start(std::vector<caldav::Account> accounts, std::filesystem::path root) {
    if (m_running) return;
    m_running = true;
    QPointer<CalDavSyncRunner> self(this);
    // Delivered on the GUI thread, where the guard is checked.
    auto deliver = [self](auto&& action) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, action = std::forward<decltype(action)>(action)] {
                if (self) action(*self);
            },
            Qt::QueuedConnection);
    };
    std::thread([accounts = std::move(accounts), root = std::move(root), deliver] {
        QStringList failures;
        for (const caldav::Account& account : accounts) {
            const QString name = QString::fromStdString(account.name);
            caldav::syncAccount(
                account, root, [&](const std::string& calendar, int index, int count) {
                    const QString text = QCoreApplication::translate("CalDavSyncRunner",
                                                                     "Syncing %1: %2 (%3 of %4)…")
                                             .arg(name, QString::fromStdString(calendar))
                                             .arg(index + 1)
                                             .arg(count);
                    deliver([text](CalDavSyncRunner& runner) { emit runner.progress(text); });
                });
        }
        for (const std::string& line : caldav::failedSyncLines(accounts, root)) {
            failures << QString::fromStdString(line);
        }
        deliver([failures](CalDavSyncRunner& runner) {
            runner.m_running = false;
            emit runner.finished(failures);
        });
    }).detach();
}

}  // namespace dorvane
