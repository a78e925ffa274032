// Where each calendar of the calendar table comes from: the source column, and the marks and
// commands of the calendars of CalDAV accounts and published calendars.
#include <QDir>
#include <QMenu>
#include <QTableView>

#include "mainwindow/DRVTableViewController.h"

namespace dorvane {

// Looks the calendar up by its calID in the map readAccountTrouble() fills. An empty string means
// it has no account, and the other methods here test for that.
QString DRVTableViewController::accountOf(const DRVCalendar& calendar) const {
    const auto found = m_calendarAccounts.find(calendar.calID());
    return found == m_calendarAccounts.end() ? QString() : found->second;
}

QString DRVTableViewController::sourceText(const DRVCalendar& calendar) const {
    const QString kind = QString::fromStdString(calendar.kind());
    QString origin = QString::fromStdString(calendar.origin());
    QString store;
    // The account is tested before the kind, so a calendar of an account reads "Web" or "CalDAV"
    // even if its kind is "file" or "folder".
    if (!accountOf(calendar).isEmpty()) {
        store = kind == QLatin1String("Web") ? tr("Web") : tr("CalDAV");
    } else if (kind == QLatin1String("file") || kind == QLatin1String("folder")) {
        store = kind == QLatin1String("file") ? tr("File") : tr("Folder");
        // A path in the home folder as people write it.
        const QString home = QDir::homePath();
        // The slash belongs to the test: with the home /home/ann, /home/ann/work.ics becomes
        // ~/work.ics, while /home/anna/work.ics stays whole.
        if (origin.startsWith(home + QLatin1Char('/')))
            origin = QLatin1Char('~') + origin.mid(home.size());
    } else {
        // The desktop's calendar store, with the kind of its calendar when it says more.
        store = kind.isEmpty() || kind == QLatin1String("local") ? tr("Desktop")
                                                                 : tr("Desktop (%1)").arg(kind);
    }
    return origin.isEmpty() ? store : QStringLiteral("%1 · %2").arg(store, origin);
}

QString DRVTableViewController::calendarToolTip(const DRVCalendar& calendar) const {
    QStringList lines{QString::fromStdString(calendar.title()), sourceText(calendar)};
    // A calendar without an account looks up the empty string, which readAccountTrouble() never
    // stores as a key, so it gets no failure line.
    const auto trouble = m_accountTrouble.find(accountOf(calendar));
    if (trouble != m_accountTrouble.end()) {
        lines << tr("The last sync failed: %1").arg(trouble->second);
    }
    return lines.join(QLatin1Char('\n'));
}

bool DRVTableViewController::accountFailed(const DRVCalendar& calendar) const {
    const QString account = accountOf(calendar);
    return !account.isEmpty() && m_accountTrouble.contains(account);
}

void DRVTableViewController::setAccountCare(AccountCare care) {
    m_accountCare = std::move(care);
    readAccountTrouble();
    reloadTable(m_calendarTableView);
}

// Both maps are emptied before the early return, so nothing of a former listing or AccountCare
// outlives this call.
void DRVTableViewController::readAccountTrouble() {
    m_calendarAccounts.clear();
    m_accountTrouble.clear();
    if (!m_accountCare.accountOf) return;
    for (const DRVCalendar& calendar : m_calendarArray) {
        const QString account = m_accountCare.accountOf(QString::fromStdString(calendar.calID()));
        if (account.isEmpty()) continue;
        m_calendarAccounts[calendar.calID()] = account;
        // Calendars may share an account: once its failure is stored, it is not asked for again.
        if (m_accountTrouble.contains(account) || !m_accountCare.trouble) continue;
        // Only failed accounts get an entry, so accountFailed() needs just the key, whatever the
        // text says.
        if (auto trouble = m_accountCare.trouble(account)) m_accountTrouble[account] = *trouble;
    }
}

QMenu* DRVTableViewController::calendarRowMenu(int row) {
    if (row < 0 || row >= static_cast<int>(m_calendarArray.size())) return nullptr;
    const QString account = accountOf(m_calendarArray[row]);
    if (account.isEmpty()) return nullptr;
    // The menu is a child of the table view, which deletes it at the latest when it goes itself.
    auto* menu = new QMenu(m_calendarTableView);
    menu->setObjectName(QStringLiteral("calendarRowMenu"));
    if (m_accountCare.syncNow) {
        QAction* sync = menu->addAction(tr("Sync Now"));
        sync->setObjectName(QStringLiteral("syncAccountAction"));
        // The account is captured by value, not the row: a new listing may put another calendar
        // there while the menu is open.
        connect(sync, &QAction::triggered, this,
                [this, account] { m_accountCare.syncNow(account); });
    }
    if (m_accountCare.changePassword) {
        QAction* password = menu->addAction(tr("Change Password…"));
        password->setObjectName(QStringLiteral("changePasswordAction"));
        connect(password, &QAction::triggered, this,
                [this, account] { m_accountCare.changePassword(account); });
    }
    // With neither command set there is nothing to offer, so the caller gets null, as for a row
    // without an account.
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

}  // namespace dorvane
