#pragma once

#include <QObject>
#include <filesystem>
#include <functional>

class QAction;
class QLabel;
class QMainWindow;

namespace dorvane {

class BackgroundTasks;
class CalDavSyncRunner;

// The window's CalDAV commands: "Sync Now", "Add CalDAV Account…" and "Remove CalDAV
// Account…" in the File menu, and one status line for sync progress and failures. Syncs once
// when created. After every sync, addition or removal, `refresh` re-reads the calendars.
class CalDavMenu : public QObject {
    Q_OBJECT
public:
    CalDavMenu(QMainWindow* window, std::filesystem::path accountsFile,
               std::function<void()> refresh);

    // Starts a sync of every account in the background; the window never waits for it.
    void syncNow();

    QAction* syncNowAction() const { return m_syncNow; }
    QAction* removeAccountAction() const { return m_removeAccount; }
    QLabel* statusLabel() const { return m_status; }
    CalDavSyncRunner* runner() const { return m_runner; }

private:
    void addAccount();
    void removeAccount();

    QMainWindow* m_window;
    std::filesystem::path m_accountsFile;
    std::function<void()> m_refresh;
    CalDavSyncRunner* m_runner;
    // Forgetting an account's password may wait on the secret service: done off the GUI thread.
    BackgroundTasks* m_tasks;
    QAction* m_syncNow;
    QAction* m_addAccount;
    QAction* m_removeAccount;
    QLabel* m_status;
};

}  // namespace dorvane
