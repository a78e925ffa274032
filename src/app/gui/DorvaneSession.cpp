#include "app/gui/DorvaneSession.h"

#include "app/gui/DorvaneAppDelegate.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "platform/SettingsStore.h"
#ifdef DORVANE_HAVE_CALDAV
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>

#include "calendar/caldav/Account.h"
#include "mainwindow/CalDavWindowModule.h"
#endif

namespace dorvane {

DorvaneSession::DorvaneSession(SettingsStore& settings, NotificationCenter& nc,
                               std::vector<std::filesystem::path> sources,
                               DorvaneAppDelegate::WebAddresses addresses, bool desktopStoreAllowed)
    : m_settings(settings),
      m_window(std::make_unique<MainWindow>()),
      m_tables(std::make_unique<DRVTableViewController>(settings, nc, *m_window, std::move(sources),
                                                        desktopStoreAllowed)),
      m_delegate(
          std::make_unique<DorvaneAppDelegate>(settings, nc, *m_window, std::move(addresses))) {
    m_delegate->setListCopier([this](DRVTableViewController::CopyFinished finished) {
        return m_tables->sendToPasteboard(std::move(finished));
    });
}

DorvaneSession::~DorvaneSession() {
    // The controllers refer to the window's controls: they go first.
    m_delegate.reset();
    m_tables.reset();
}

void DorvaneSession::start(const std::vector<std::filesystem::path>& opened) {
    m_tables->tickWhenListed(opened);
    m_delegate->awakeFromNib();
    m_tables->awakeFromNib();
    m_delegate->applicationDidFinishLaunching();
#ifdef DORVANE_HAVE_CALDAV
    // CalDAV accounts sync in the background from the start, published calendars when due;
    // the list is re-read when done.
    std::string error;
    const CalDavWindowFunctions* accounts = calDavWindowFunctions(error);
    if (!accounts) {
        offerAccountsPackage(QString::fromStdString(error));
        return;
    }
    // The commands belong to the window, which outlives the table's use of them.
    QObject* commands =
        accounts->attach(m_window.get(), caldav::AccountsFile::besideSettings(m_settings.file()),
                         [this] { m_tables->refreshCalendars(); });
    m_tables->setAccountCare(
        {accounts->accountOfCalendar,
         [accounts, commands](const QString& name) { return accounts->troubleOf(commands, name); },
         [accounts, commands](const QString& name) { accounts->syncAccount(commands, name); },
         [accounts, commands](const QString& name) { accounts->changePassword(commands, name); }});
#endif
}

#ifdef DORVANE_HAVE_CALDAV
void DorvaneSession::offerAccountsPackage(const QString& why) {
    // Without the accounts' module the File menu still offers to add an account, and says
    // which package brings accounts.
    auto* add = new QAction(QCoreApplication::translate("dorvane::CalDavMenu", "Add Account…"),
                            m_window.get());
    add->setObjectName("addCalDavAccountAction");
    QMenu* menu = m_window->fileMenu();
    menu->insertAction(menu->actions().value(4), add);
    QObject::connect(add, &QAction::triggered, m_window.get(), [window = m_window.get(), why] {
        QMessageBox box(QMessageBox::Information,
                        QCoreApplication::translate("dorvane::CalDavMenu", "Add Account…"),
                        QCoreApplication::translate(
                            "dorvane::DorvaneSession",
                            "Accounts need the package %1. Install it to add CalDAV accounts "
                            "and published calendars.")
                            .arg(QString::fromLatin1(kCalDavWindowPackage)),
                        QMessageBox::Ok, window);
        box.setObjectName("accountsMissingMessage");
        box.setDetailedText(why);
        box.exec();
    });
}
#endif

}  // namespace dorvane
