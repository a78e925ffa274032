#include "app/gui/DorvaneSession.h"

#include "app/gui/DorvaneAppDelegate.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "platform/SettingsStore.h"
#ifdef DORVANE_HAVE_CALDAV
#include "calendar/caldav/Account.h"
#include "mainwindow/CalDavMenu.h"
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

void DorvaneSession::start() {
    m_delegate->awakeFromNib();
    m_tables->awakeFromNib();
    m_delegate->applicationDidFinishLaunching();
#ifdef DORVANE_HAVE_CALDAV
    // CalDAV accounts sync in the background from the start, published calendars when due;
    // the list is re-read when done.
    auto* calDav =
        new CalDavMenu(m_window.get(), caldav::AccountsFile::besideSettings(m_settings.file()),
                       [this] { m_tables->refreshCalendars(); });
    m_tables->setAccountCare({&CalDavMenu::accountOfCalendar,
                              [calDav](const QString& name) { return calDav->troubleOf(name); },
                              [calDav](const QString& name) { calDav->syncAccount(name); },
                              [calDav](const QString& name) { calDav->changePassword(name); }});
    calDav->syncAtStart();
#endif
}

}  // namespace dorvane
