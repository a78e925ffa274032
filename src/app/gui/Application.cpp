#include "app/gui/Application.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QStringList>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/ProgramIdentity.h"
#include "app/cli/CommandLine.h"
#include "app/gui/DorvaneAppDelegate.h"
#include "app/gui/DorvaneSession.h"
#include "app/gui/QuitOnSignals.h"
#include "app/gui/SettingsProblemReporter.h"
#include "app/gui/Translations.h"
#include "mainwindow/MainWindow.h"
#include "platform/IgnoredSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {

int runApplication(int argc, char** argv, const cli::WindowOptions& options) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    QApplication::setApplicationVersion(QString::fromStdString(programVersion()));
    // Ties the window to its launcher (the .desktop file of that name) on Wayland and X11.
    const QString applicationId = QString::fromStdString(dorvane::applicationId());
    QGuiApplication::setDesktopFileName(applicationId);
    QApplication::setWindowIcon(
        QIcon::fromTheme(applicationId, QIcon::fromTheme(QStringLiteral("x-office-calendar"))));
    // Qt's date controls and day names follow the same locale as the rest of the program.
    QLocale::setDefault(QLocale(QString::fromStdString(userLocaleId())));
    // The window speaks the user's language; the command line's messages stay English.
    installTranslations();

    SettingsProblemReporter problems;
    SettingsStore settings(options.common.settingsFile.value_or(SettingsStore::defaultPath()),
                           SettingsStore::Mode::ReadWrite,
                           [&problems](const std::string& message) { problems.report(message); });

    DorvaneSession session(settings, NotificationCenter::defaultCenter(), options.common.sources,
                           DorvaneAppDelegate::WebAddresses::configured(),
                           !options.common.noDesktopStore);
    // What "Open With" or the command line named is ticked once listed.
    session.start(options.opened);
    // Said once, at start: settings of a shape no reader can use.
    if (const auto ignored = ignoredSettingMessages(settings); !ignored.empty()) {
        std::string message;
        for (const std::string& line : ignored) message += (message.empty() ? "" : "\n") + line;
        problems.report(message);
    }
    MainWindow& window = session.window();
    window.show();
    // Logging out ends the application with a signal: the quit sequence still runs.
    const QuitOnSignals quitOnSignals([&session] { session.delegate().quit(nullptr); });
    problems.attach(&window);

    if (options.screenshotFile) {
        // Saved as the application quits, showing the window as the user left it.
        QObject::connect(
            &application, &QCoreApplication::aboutToQuit, &window,
            [&window, file = QString::fromStdString(options.screenshotFile->string())] {
                if (!window.grab().save(file)) {
                    std::cerr << "dorvane: cannot save " << file.toStdString() << '\n';
                }
            });
    }
    return QApplication::exec();
}

}  // namespace dorvane
