#include "app/gui/Application.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/gui/DorvaneAppDelegate.h"
#include "app/gui/DorvaneSession.h"
#include "app/gui/SettingsProblemReporter.h"
#include "mainwindow/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {

namespace {

struct Options {
    std::optional<std::filesystem::path> settingsFile;
    std::vector<std::filesystem::path> sources;
    // A debugging aid: the main window is saved as an image into this file when the
    // application quits.
    std::optional<QString> screenshotFile;
};

// Reads `--settings FILE`, `--source PATH` (repeatable) and `--screenshot FILE`, each also as
// `--name=value`. Qt's own options have been taken out already. None on a usage error, which
// has been reported.
std::optional<Options> parseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        if (const qsizetype equals = name.indexOf(u'='); name.startsWith(u"--") && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        const bool known = name == u"--settings" || name == u"--source" || name == u"--screenshot";
        if (!known) {
            std::cerr << "dorvane: unknown command or option '" << arguments[i].toStdString()
                      << "'\n"
                      << cli::usage();
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                std::cerr << "dorvane: " << name.toStdString() << " needs a value\n"
                          << cli::usage();
                return std::nullopt;
            }
            value = arguments[++i];
        }
        const std::filesystem::path path(value.toStdString());
        if (name == u"--settings") {
            options.settingsFile = path;
        } else if (name == u"--source") {
            options.sources.push_back(path);
        } else {
            options.screenshotFile = value;
        }
    }
    return options;
}

}  // namespace

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    // Qt's date controls and day names follow the same locale as the rest of the program.
    QLocale::setDefault(QLocale(QString::fromStdString(userLocaleId())));

    const std::optional<Options> options = parseOptions(QApplication::arguments());
    if (!options) return cli::kUsageError;

    SettingsProblemReporter problems;
    SettingsStore settings(options->settingsFile.value_or(SettingsStore::defaultPath()),
                           SettingsStore::Mode::ReadWrite,
                           [&problems](const std::string& message) { problems.report(message); });

    DorvaneSession session(settings, NotificationCenter::defaultCenter(), options->sources);
    session.start();
    MainWindow& window = session.window();
    window.show();
    problems.attach(&window);

    if (options->screenshotFile) {
        // Saved as the application quits, showing the window as the user left it.
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &window,
                         [&window, file = *options->screenshotFile] {
                             if (!window.grab().save(file)) {
                                 std::cerr << "dorvane: cannot save " << file.toStdString() << '\n';
                             }
                         });
    }
    return QApplication::exec();
}

}  // namespace dorvane
