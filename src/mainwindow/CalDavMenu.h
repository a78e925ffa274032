#pragma once

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "calendar/caldav/Account.h"

class QAction;
class QLabel;
class QMainWindow;
class QTimer;

namespace dorvane {

class BackgroundTasks;
class CalDavSyncRunner;

// The window's account commands: "Sync Now", "Add Account…" and "Remove Account…" in the File
// menu, and one status line for sync progress and failures. After every sync, addition or
// removal, `refresh` re-reads the calendars. Published calendars are fetched again in the
// background when due, no more often than each asks (caldav::refreshDue).
class CalDavMenu : public QObject {
    Q_OBJECT
public:
    CalDavMenu(QMainWindow* window, std::filesystem::path accountsFile,
               std::function<void()> refresh);

    // Starts a sync of every account in the background; the window never waits for it.
    void syncNow();
    // The sync of the window's start: every CalDAV account, and the published calendars whose
    // refresh is due.
    void syncAtStart();
    // Fetches the published calendars whose refresh is due, in the background; then waits for
    // the next one due. What the refresh timer calls.
    void refreshPublished();
    // Syncs the account `name` now, in the background (a failed account's "Sync Now").
    void syncAccount(const QString& name);
    // Opens "Change Password…" for the account `name`: its user, password source and password
    // checked against the server and saved; then the account is synced.
    void changePassword(const QString& name);
    // The account whose calendar has the identifier `calendarIdentifier`; empty when none.
    static QString accountOfCalendar(const QString& calendarIdentifier);
    // The accounts whose last sync failed, in the order of the accounts file.
    QStringList failedAccounts() const;
    // Why the last sync of the account `name` failed and when it last synced, in the user's
    // language and local time, on two lines; none when it did not fail.
    std::optional<QString> troubleOf(const QString& name) const;
    // One line for each account whose last sync failed, for the status bar: the account, what
    // failed and when it last synced, in the user's language and local time.
    QStringList failureLines() const;

    // Fires when the next published calendar may be due; looks again at least every
    // caldav::kLeastRefreshInterval, so accounts added meanwhile are seen too.
    QTimer* publishedRefreshTimer() const { return m_publishedRefresh; }

    QAction* syncNowAction() const { return m_syncNow; }
    QAction* removeAccountAction() const { return m_removeAccount; }
    QLabel* statusLabel() const { return m_status; }
    CalDavSyncRunner* runner() const { return m_runner; }

signals:
    // After every sync, and every account added, removed or changed.
    void accountsChanged();

private:
    void addAccount();
    void removeAccount();
    // The accounts, or none after showing why the accounts file cannot be read.
    std::optional<std::vector<caldav::Account>> accountsOrSayWhyNot();
    // Syncs `accounts` in the background, unless a sync runs; with none, only waits for the
    // next published calendar due.
    void startSync(std::vector<caldav::Account> accounts);
    // Arms the refresh timer for the first published calendar due.
    void waitForNextPublished();
    // Why the last sync of the account `name` failed, and when it last synced (a sentence);
    // none when it did not fail.
    struct Trouble {
        QString what;
        QString lastSynced;
    };
    std::optional<Trouble> troubleParts(const QString& name) const;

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
    QTimer* m_publishedRefresh;
};

}  // namespace dorvane
