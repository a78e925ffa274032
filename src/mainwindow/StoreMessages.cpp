#include "mainwindow/StoreMessages.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <string_view>

#include "calendar/DRVEventProcessor.h"
#include "calendar/ZUBDateForms.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {
namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("dorvane::StoreMessages", text);
}

// What the file and folder store says of a source, for the reports the window knows.
QString shownProblemText(const std::string& message) {
    // A long text is one literal split over two lines, not two texts.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    static const char* const whole[] = {
        QT_TRANSLATE_NOOP("dorvane::StoreMessages", "cannot be read: no such file or folder"),
        QT_TRANSLATE_NOOP("dorvane::StoreMessages", "not a file or folder"),
        QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                          "folder holds no calendar files (.ics) and no folders of them; nothing "
                          "is read from it"),
        QT_TRANSLATE_NOOP("dorvane::StoreMessages", "not an iCalendar file"),
        QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                          "not an iCalendar file: it begins with nothing but blank lines"),
    };
    // NOLINTEND(bugprone-suspicious-missing-comma)
    for (const char* known : whole) {
        if (message == known) return translated(known);
    }
    constexpr std::string_view kCannotBeRead = "cannot be read: ";
    if (message.starts_with(kCannotBeRead)) {
        return translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages", "cannot be read: %1"))
            .arg(QString::fromStdString(message.substr(kCannotBeRead.size())));
    }
    return QString::fromStdString(message);
}

// The package a module's report says to install ("… (install the package NAME)"), if any.
QString packageToInstall(const std::string& notice) {
    constexpr std::string_view kInstall = "install the package ";
    const std::size_t at = notice.find(kInstall);
    if (at == std::string::npos) return {};
    const std::size_t from = at + kInstall.size();
    const std::size_t end = notice.find_first_of(") ", from);
    return QString::fromStdString(notice.substr(from, end == std::string::npos ? end : end - from));
}

}  // namespace

QString shownProblem(const SourceProblem& problem) {
    const QString path = QString::fromStdString(problem.path);
    QString what = shownProblemText(problem.message);
    if (problem.path.empty()) return what;
    if (problem.line > 0) {
        return translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages", "%1, line %2: %3"))
            .arg(path, QString::number(problem.line), what);
    }
    return translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages", "%1: %2")).arg(path, what);
}

QString shownCutMessage(TimePoint incompleteFrom) {
    return translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                                        "The list stops at %1 day entries: from %2 on, entries "
                                        "are missing."))
        .arg(QLocale(QString::fromStdString(userLocaleId()))
                 .toString(static_cast<qulonglong>(DRVEventProcessor::kMaxDayEntries)),
             QString::fromStdString(ZUBDateForms().getOutputDate(incompleteFrom)));
}

ShownNotice shownNotice(const std::string& notice) {
    // The desktop store's reports speak of its services and the session bus: a person is told
    // only that its calendars are missing, and why in words of the desktop.
    if (notice.starts_with("the desktop calendar store ")) {
        QString text;
        if (const QString package = packageToInstall(notice); !package.isEmpty()) {
            text = translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                                                "The desktop's calendars are not listed: install "
                                                "the package %1 to read them."))
                       .arg(package);
        } else if (notice.find("did not answer") != std::string::npos) {
            text = translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                                                "The desktop's calendar store did not answer in "
                                                "time, so its calendars are not listed."));
        } else {
            text = translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                                                "The desktop's calendar store is not running, so "
                                                "its calendars are not listed."));
        }
        return {text, true};
    }
    constexpr std::string_view kAccounts = "the CalDAV accounts cannot be read: ";
    if (notice.starts_with(kAccounts)) {
        return {translated(QT_TRANSLATE_NOOP("dorvane::StoreMessages",
                                             "The CalDAV accounts cannot be read: %1"))
                    .arg(QString::fromStdString(notice.substr(kAccounts.size()))),
                false};
    }
    return {QString::fromStdString(notice), false};
}

}  // namespace dorvane
