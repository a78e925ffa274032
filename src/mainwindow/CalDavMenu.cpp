#include "mainwindow/CalDavMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "calendar/caldav/AccountChanges.h"
#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/PublishedCalendar.h"
#include "mainwindow/AddCalDavAccountDialog.h"
#include "mainwindow/BackgroundTasks.h"
#include "mainwindow/CalDavSyncRunner.h"
#include "platform/Clock.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {

namespace {

std::vector<caldav::Account> accountsIn(const std::filesystem::path& file, QString* problem) {
    std::string text;
    auto accounts = caldav::AccountsFile(file).load(text);
    if (problem) *problem = QString::fromStdString(text);
    return accounts;
}

// Whether `account` is a published calendar whose refresh is due at `now`.
bool publishedAndDue(const caldav::Account& account, const std::filesystem::path& root,
                     TimePoint now) {
    const auto due = caldav::refreshDue(account, root);
    return due && *due <= now;
}

}  // namespace

CalDavMenu::CalDavMenu(QMainWindow* window, std::filesystem::path accountsFile,
                       std::function<void()> refresh)
    : QObject(window),
      m_window(window),
      m_accountsFile(std::move(accountsFile)),
      m_refresh(std::move(refresh)),
      m_runner(new CalDavSyncRunner(this)),
      m_tasks(new BackgroundTasks(this)),
      m_publishedRefresh(new QTimer(this)) {
    QMenu* menu = window->findChild<QMenu*>("fileMenu");
    if (!menu) menu = window->menuBar()->addMenu(tr("&File"));
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().value(4);
    m_syncNow = new QAction(tr("Sync Now"), this);
    m_syncNow->setObjectName("syncNowAction");
    m_addAccount = new QAction(tr("Add Account…"), this);
    m_addAccount->setObjectName("addCalDavAccountAction");
    m_removeAccount = new QAction(tr("Remove Account…"), this);
    m_removeAccount->setObjectName("removeCalDavAccountAction");
    menu->insertActions(before, {m_syncNow, m_addAccount, m_removeAccount});
    m_status = new QLabel(window);
    m_status->setObjectName("calDavStatusLabel");
    window->statusBar()->addWidget(m_status, 1);

    connect(m_syncNow, &QAction::triggered, this, &CalDavMenu::syncNow);
    connect(m_addAccount, &QAction::triggered, this, &CalDavMenu::addAccount);
    connect(m_removeAccount, &QAction::triggered, this, &CalDavMenu::removeAccount);
    connect(m_runner, &CalDavSyncRunner::progress, m_status, &QLabel::setText);
    connect(m_runner, &CalDavSyncRunner::finished, this, [this](const QStringList&) {
        m_syncNow->setEnabled(true);
        // Every account's failure, also of those this sync left alone (a background refresh
        // fetches only published calendars).
        m_status->setText(failureLines().join(QStringLiteral("  ·  ")));
        if (m_refresh) m_refresh();
        waitForNextPublished();
        emit accountsChanged();
    });
    m_publishedRefresh->setObjectName("publishedRefreshTimer");
    m_publishedRefresh->setSingleShot(true);
    connect(m_publishedRefresh, &QTimer::timeout, this, &CalDavMenu::refreshPublished);
}

std::optional<std::vector<caldav::Account>> CalDavMenu::accountsOrSayWhyNot() {
    QString problem;
    auto accounts = accountsIn(m_accountsFile, &problem);
    if (!problem.isEmpty()) {
        m_status->setText(problem);
        return std::nullopt;
    }
    return accounts;
}

void CalDavMenu::syncNow() {
    if (auto accounts = accountsOrSayWhyNot()) startSync(std::move(*accounts));
}

void CalDavMenu::syncAtStart() {
    auto accounts = accountsOrSayWhyNot();
    if (!accounts) return;
    const std::filesystem::path root = caldav::mirrorRoot();
    const TimePoint now = clock::now();
    std::erase_if(*accounts, [&](const caldav::Account& account) {
        return account.kind == caldav::AccountKind::Web && !publishedAndDue(account, root, now);
    });
    startSync(std::move(*accounts));
}

void CalDavMenu::refreshPublished() {
    // A sync running arms the timer again when it ends.
    if (m_runner->isRunning()) return;
    auto accounts = accountsIn(m_accountsFile, nullptr);
    const std::filesystem::path root = caldav::mirrorRoot();
    const TimePoint now = clock::now();
    std::erase_if(accounts, [&](const caldav::Account& account) {
        return !publishedAndDue(account, root, now);
    });
    startSync(std::move(accounts));
}

void CalDavMenu::startSync(std::vector<caldav::Account> accounts) {
    if (m_runner->isRunning()) return;
    if (accounts.empty()) {
        waitForNextPublished();
        return;
    }
    m_publishedRefresh->stop();
    m_syncNow->setEnabled(false);
    m_status->setText(tr("Syncing…"));
    m_runner->start(std::move(accounts), caldav::mirrorRoot());
}

void CalDavMenu::waitForNextPublished() {
    const std::filesystem::path root = caldav::mirrorRoot();
    std::optional<TimePoint> next;
    for (const caldav::Account& account : accountsIn(m_accountsFile, nullptr)) {
        if (const auto due = caldav::refreshDue(account, root); due && (!next || *due < *next)) {
            next = due;
        }
    }
    if (!next) {
        m_publishedRefresh->stop();
        return;
    }
    using std::chrono::milliseconds;
    // Looked at again at least this often: the accounts file may change meanwhile, and the
    // timer's clock stands still while the computer sleeps.
    const milliseconds longest = caldav::kLeastRefreshInterval;
    const milliseconds wait =
        std::clamp(std::chrono::duration_cast<milliseconds>(*next - clock::now()),
                   milliseconds(1000), longest);
    m_publishedRefresh->start(static_cast<int>(wait.count()));
}

void CalDavMenu::addAccount() {
    auto* dialog = new AddCalDavAccountDialog(m_accountsFile, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AddCalDavAccountDialog::accountAdded, this, [this] { syncNow(); });
    dialog->open();
}

void CalDavMenu::removeAccount() {
    QStringList names;
    for (const caldav::Account& account : accountsIn(m_accountsFile, nullptr)) {
        names << QString::fromStdString(account.name);
    }
    if (names.isEmpty()) {
        m_status->setText(tr("There are no CalDAV accounts."));
        return;
    }
    bool chosen = false;
    const QString name = QInputDialog::getItem(m_window, tr("Remove Account"),
                                               tr("Account to remove:"), names, 0, false, &chosen);
    if (!chosen) return;
    m_tasks->run(
        [name = name.toStdString(), file = m_accountsFile](const std::stop_token&) {
            return QString::fromStdString(caldav::removeAccount(name, file).problem);
        },
        [this](const QString& problem) {
            m_status->setText(problem);
            if (m_refresh) m_refresh();
            emit accountsChanged();
        });
}

void CalDavMenu::syncAccount(const QString& name) {
    auto accounts = accountsIn(m_accountsFile, nullptr);
    std::erase_if(accounts, [&](const caldav::Account& account) {
        return account.name != name.toStdString();
    });
    startSync(std::move(accounts));
}

void CalDavMenu::changePassword(const QString& name) {
    for (const caldav::Account& account : accountsIn(m_accountsFile, nullptr)) {
        if (account.name != name.toStdString()) continue;
        auto* dialog = new AddCalDavAccountDialog(m_accountsFile, account, m_window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &AddCalDavAccountDialog::accountAdded, this,
                [this](const QString& changed) { syncAccount(changed); });
        dialog->open();
        return;
    }
}

QString CalDavMenu::accountOfCalendar(const QString& calendarIdentifier) {
    return QString::fromStdString(caldav::accountOfCalendar(calendarIdentifier.toStdString()));
}

std::optional<QString> CalDavMenu::troubleOf(const QString& name) const {
    const std::optional<Trouble> trouble = troubleParts(name);
    if (!trouble) return std::nullopt;
    return trouble->what + u'\n' + trouble->lastSynced;
}

QStringList CalDavMenu::failureLines() const {
    QStringList lines;
    for (const caldav::Account& account : accountsIn(m_accountsFile, nullptr)) {
        const QString name = QString::fromStdString(account.name);
        if (const std::optional<Trouble> trouble = troubleParts(name)) {
            //: The status bar's line of an account whose last sync failed: %1 the account, %2
            //: what failed, %3 when it last synced (a sentence).
            lines << tr("Sync of %1 failed: %2. %3").arg(name, trouble->what, trouble->lastSynced);
        }
    }
    return lines;
}

std::optional<CalDavMenu::Trouble> CalDavMenu::troubleParts(const QString& name) const {
    const caldav::AccountStatus status = caldav::AccountStatus::readFrom(
        caldav::accountFolder(caldav::mirrorRoot(), name.toStdString()));
    if (status.lastFailure.empty()) return std::nullopt;
    // What failed in the user's language where the kind of failure says it; the sync's own
    // words (in English, from the server and the connection) follow for the details.
    QString what;
    switch (status.lastFailureKind.value_or(caldav::FailureKind::Other)) {
        case caldav::FailureKind::CannotConnect:
            what = tr("the server could not be reached");
            break;
        case caldav::FailureKind::Unauthorized:
            what = tr("the server refused the user name or password");
            break;
        case caldav::FailureKind::CertificateNotTrusted:
            what = tr("the server's certificate is not trusted");
            break;
        case caldav::FailureKind::NotCalDav:
            what = tr("the server did not answer as a calendar server");
            break;
        case caldav::FailureKind::Password:
            what = tr("the password could not be had");
            break;
        case caldav::FailureKind::Other:
            break;
    }
    const QString details = QString::fromStdString(status.lastFailure);
    Trouble trouble{what.isEmpty() ? details : tr("%1 (%2)").arg(what, details), {}};
    if (status.lastSuccess) {
        const LocalDateTime local = toLocal(*status.lastSuccess);
        const QDateTime when(QDate(local.year, local.month, local.day),
                             QTime(local.hour, local.minute));
        trouble.lastSynced = tr("Last synced %1.")
                                 .arg(QLocale(QString::fromStdString(userLocaleId()))
                                          .toString(when, QLocale::ShortFormat));
    } else {
        trouble.lastSynced = tr("It has never synced.");
    }
    return trouble;
}

QStringList CalDavMenu::failedAccounts() const {
    QStringList failed;
    const std::filesystem::path root = caldav::mirrorRoot();
    for (const caldav::Account& account : accountsIn(m_accountsFile, nullptr)) {
        if (!caldav::AccountStatus::readFrom(caldav::accountFolder(root, account.name))
                 .lastFailure.empty()) {
            failed << QString::fromStdString(account.name);
        }
    }
    return failed;
}

}  // namespace dorvane
