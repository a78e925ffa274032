#include "mainwindow/CalDavMenu.h"
#include "mainwindow/CalDavWindowModule.h"

namespace {

using namespace dorvane;

QObject* attach(QMainWindow* window, const std::filesystem::path& accountsFile,
                std::function<void()> refresh) {
    auto* commands = new CalDavMenu(window, accountsFile, std::move(refresh));
    commands->syncAtStart();
    return commands;
}

// The commands object is always the one attach() made.
CalDavMenu* menu(QObject* commands) { return static_cast<CalDavMenu*>(commands); }
const CalDavMenu* menu(const QObject* commands) { return static_cast<const CalDavMenu*>(commands); }

void syncAccount(QObject* commands, const QString& name) { menu(commands)->syncAccount(name); }

void changePassword(QObject* commands, const QString& name) {
    menu(commands)->changePassword(name);
}

QStringList failedAccounts(const QObject* commands) { return menu(commands)->failedAccounts(); }

std::optional<QString> troubleOf(const QObject* commands, const QString& name) {
    return menu(commands)->troubleOf(name);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const CalDavWindowFunctions*
dorvane_caldav_window() {
    static const CalDavWindowFunctions functions{&attach,         &syncAccount,
                                                 &changePassword, &CalDavMenu::accountOfCalendar,
                                                 &failedAccounts, &troubleOf};
    return &functions;
}
