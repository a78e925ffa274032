#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QMainWindow;
class QObject;

// The window's account commands live in a module of their own (dorvane-caldav-window.so, in the
// package of the CalDAV module) with the network and keyring side they need, so that the window
// runs, and links none of those libraries, when the package is not installed. Module and window
// are built together, so C++ and Qt types may cross.
namespace dorvane {

inline constexpr const char* kCalDavWindowModule = "dorvane-caldav-window.so";
inline constexpr const char* kCalDavWindowEntry = "dorvane_caldav_window";
inline constexpr const char* kCalDavWindowPackage = "dorvane-caldav";

struct CalDavWindowFunctions {
    // Adds the account commands ("Sync Now", "Add Account…", "Remove Account…" in the File
    // menu, a status line) to `window` and starts the sync of the window's start. After every
    // sync, addition or removal `refresh` runs. The object returned (the commands) is owned by
    // `window` and signals accountsChanged() after each of them.
    QObject* (*attach)(QMainWindow* window, const std::filesystem::path& accountsFile,
                       std::function<void()> refresh);
    // Syncs the account `name` now, in the background.
    void (*syncAccount)(QObject* commands, const QString& name);
    // Asks for a new password (and user, and password source) of the account `name`.
    void (*changePassword)(QObject* commands, const QString& name);
    // The account whose calendar has the identifier `calendarIdentifier`; empty when none.
    QString (*accountOfCalendar)(const QString& calendarIdentifier);
    // The accounts whose last sync failed, in the order of the accounts file.
    QStringList (*failedAccounts)(const QObject* commands);
    // Why the last sync of the account `name` failed and when it last synced; none when it
    // did not fail.
    std::optional<QString> (*troubleOf)(const QObject* commands, const QString& name);
};

// The module's functions, or null when it cannot be loaded (why in `error`, naming the package
// to install).
const CalDavWindowFunctions* calDavWindowFunctions(std::string& error);

}  // namespace dorvane
