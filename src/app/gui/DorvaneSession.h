#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/gui/DorvaneAppDelegate.h"

class QString;

namespace dorvane {

class DRVTableViewController;
class MainWindow;
class NotificationCenter;
class SettingsStore;

// One run of the window: the main window and its two controllers, made and started in the
// order the application relies on.
class DorvaneSession {
public:
    // Loads the main window and makes its controllers. `sources`, when not empty, are the
    // calendar files and folders of this run in place of the configured ones. Without
    // `desktopStoreAllowed` the desktop's calendar store stays out of this run.
    DorvaneSession(
        SettingsStore& settings, NotificationCenter& nc,
        std::vector<std::filesystem::path> sources = {},
        DorvaneAppDelegate::WebAddresses addresses = DorvaneAppDelegate::WebAddresses::configured(),
        bool desktopStoreAllowed = true);
    ~DorvaneSession();
    DorvaneSession(const DorvaneSession&) = delete;
    DorvaneSession& operator=(const DorvaneSession&) = delete;

    // Registers defaults and observers, then runs the start sequence. Nothing is fetched. The
    // calendars of the files and folders `opened` (those the program was given by name) are
    // ticked once listed.
    void start(const std::vector<std::filesystem::path>& opened = {});

    MainWindow& window() { return *m_window; }
    DorvaneAppDelegate& delegate() { return *m_delegate; }
    DRVTableViewController& tables() { return *m_tables; }

private:
#ifdef DORVANE_HAVE_CALDAV
    // Adds "Add Account…" saying why accounts are not there (`why`), for a window without the
    // accounts' module.
    void offerAccountsPackage(const QString& why);
#endif

    SettingsStore& m_settings;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DRVTableViewController> m_tables;
    std::unique_ptr<DorvaneAppDelegate> m_delegate;
};

}  // namespace dorvane
