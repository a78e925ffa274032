#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <QtGlobal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/gui/DorvaneAppDelegate.h"
#include "app/gui/DorvaneSession.h"
#include "mainwindow/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane::test {

// The child of `parent` named `name`. Ends the test program when there is none, so that a
// renamed control fails with its name rather than with a null pointer.
template <typename T>
T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("%s has no child named %s", qPrintable(parent.objectName()), name);
    return found;
}

// Waits until the window that holds `control` has done its calendar store work and shows the
// results (its busy bar is hidden). Ends the test program when that takes more than 30 s.
void settle(const QWidget& control);

// The Alt+letter mnemonics that more than one visible control of `window` uses (buttons,
// labels, group boxes, tabs and the menu bar), and those that more than one command of one of
// its menus uses: one line for each, naming the letter and its owners. Empty when each has one.
QStringList sharedMnemonics(const QWidget& window);

// With DORVANE_SCREENSHOT_DIR set, keeps `widget` as drawn in that folder as `name`.png, for a
// person to look at or for the documentation; otherwise does nothing.
void keepScreenshot(QWidget& widget, const QString& name);

// A settings file in a fresh folder, a notification centre, and the window's session over them.
// A test writes its calendars into `folder`, stores the settings it needs, observes what it
// wants to record, then starts the session on its calendar files.
struct WindowFixture {
    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    NotificationCenter nc;
    std::unique_ptr<DorvaneSession> session;

    void store(const std::map<std::string, SettingValue>& values);
    // Starts the session and waits until the calendars are listed.
    void start(std::vector<std::filesystem::path> sources,
               DorvaneAppDelegate::WebAddresses addresses = {});
    // Starts the session as the window program does with `options` (its sources, and the
    // files it was opened with) and waits until the calendars are listed.
    void open(const cli::WindowOptions& options);
    // Waits until the window shows the results of what it was asked (see test::settle).
    void settle() { test::settle(session->window()); }
    // Writes `folder`/work.ics, the calendar "work" with one meeting on 5 February 2024 from
    // 08:00 to 09:00 UTC, and gives its path.
    std::filesystem::path writeMeetingCalendar();
    // Shows the window and waits until it is the active one.
    void showActive();

    template <typename T>
    T* find(const char* name) {
        return child<T>(session->window(), name);
    }
    QTableView* calendarTable() { return find<QTableView>("calendarTable"); }
    QTableView* locationTable() { return find<QTableView>("locationTable"); }
    // The list as the output view shows it.
    QString viewText() { return find<QPlainTextEdit>("outputTextEdit")->toPlainText(); }
    DRVTableViewController& tables() { return session->tables(); }
    DorvaneAppDelegate& delegate() { return session->delegate(); }
};

}  // namespace dorvane::test
