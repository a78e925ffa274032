#include "mainwindow/CalDavMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "calendar/caldav/AccountChanges.h"
#include "calendar/caldav/AccountSync.h"
#include "mainwindow/AddCalDavAccountDialog.h"
#include "mainwindow/BackgroundTasks.h"
#include "mainwindow/CalDavSyncRunner.h"

namespace dorvane {

namespace {

std::vector<caldav::Account> accountsIn(const std::filesystem::path& file, QString* problem) {
    std::string text;
    auto accounts = caldav::AccountsFile(file).load(text);
    if (problem) *problem = QString::fromStdString(text);
    return accounts;
}

}  // namespace

CalDavMenu::CalDavMenu(QMainWindow* window, std::filesystem::path accountsFile,
                       std::function<void()> refresh)
    : QObject(window),
      m_window(window),
      m_accountsFile(std::move(accountsFile)),
      m_refresh(std::move(refresh)),
      m_runner(new CalDavSyncRunner(this)),
      m_tasks(new BackgroundTasks(this)) {
    QMenu* menu = window->findChild<QMenu*>("fileMenu");
    if (!menu) menu = window->menuBar()->addMenu(tr("&File"));
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().value(4);
    m_syncNow = new QAction(tr("Sync Now"), this);
    m_syncNow->setObjectName("syncNowAction");
    m_addAccount = new QAction(tr("Add CalDAV Account…"), this);
    m_addAccount->setObjectName("addCalDavAccountAction");
    m_removeAccount = new QAction(tr("Remove CalDAV Account…"), this);
    m_removeAccount->setObjectName("removeCalDavAccountAction");
    menu->insertActions(before, {m_syncNow, m_addAccount, m_removeAccount});
    m_status = new QLabel(window);
    m_status->setObjectName("calDavStatusLabel");
    window->statusBar()->addWidget(m_status, 1);

    connect(m_syncNow, &QAction::triggered, this, &CalDavMenu::syncNow);
    connect(m_addAccount, &QAction::triggered, this, &CalDavMenu::addAccount);
    connect(m_removeAccount, &QAction::triggered, this, &CalDavMenu::removeAccount);
    connect(m_runner, &CalDavSyncRunner::progress, m_status, &QLabel::setText);
    connect(m_runner, &CalDavSyncRunner::finished, this, [this](const QStringList& failures) {
        m_syncNow->setEnabled(true);
        m_status->setText(failures.join(QStringLiteral("  ·  ")));
        if (m_refresh) m_refresh();
    });
}

void CalDavMenu::syncNow() {
    QString problem;
    auto accounts = accountsIn(m_accountsFile, &problem);
    if (!problem.isEmpty()) {
        m_status->setText(problem);
        return;
    }
    if (accounts.empty() || m_runner->isRunning()) return;
    m_syncNow->setEnabled(false);
    m_status->setText(tr("Syncing…"));
    m_runner->start(std::move(accounts), caldav::mirrorRoot());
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
    const QString name = QInputDialog::getItem(m_window, tr("Remove CalDAV Account"),
                                               tr("Account to remove:"), names, 0, false, &chosen);
    if (!chosen) return;
    m_tasks->run(
        [name = name.toStdString(), file = m_accountsFile](std::stop_token) {
            return QString::fromStdString(caldav::removeAccount(name, file).problem);
        },
        [this](const QString& problem) {
            m_status->setText(problem);
            if (m_refresh) m_refresh();
        });
}

}  // namespace dorvane
