// The window with a private desktop calendar store (DesktopStoreEnvironment.h), offscreen: the
// store's calendars are listed before the files, ticking one stores its identifier, and its
// events make the list the same calendar makes from a file.
#include <QDateTimeEdit>
#include <QLabel>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "app/gui/DorvaneSession.h"
#include "desktop/DesktopStoreEnvironment.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

using namespace dorvane;

class DesktopStoreWindowTest : public QObject {
    Q_OBJECT

private slots:
    void listsStoreCalendarsBeforeFiles() {
        test::TemporaryFolder folder;
        test::writeFile(
            folder / "trips.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Trips\r\nEND:VCALENDAR\r\n");
        SettingsStore settings(folder / "settings.json");
        NotificationCenter nc;
        DorvaneSession session(settings, nc, {folder / "trips.ics"},
                               DorvaneAppDelegate::WebAddresses{});
        session.start();
        session.window().resize(1100, 760);
        session.window().show();

        auto* table = session.window().findChild<QTableView*>(QStringLiteral("calendarTable"));
        QVERIFY(table);
        QStringList titles;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            titles << table->model()->index(row, 1).data().toString();
        QCOMPARE(titles, QStringList({"Birthdays & Anniversaries", "Holidays", "Personal",
                                      "Work (Archive)", "Work (On This Computer)", "Trips"}));
        auto* notice = session.window().findChild<QLabel*>(QStringLiteral("storeNoticeLabel"));
        QVERIFY(notice);
        QVERIFY(notice->isHidden());

        session.tables().calendarTableSelected(static_cast<int>(titles.indexOf("Personal")));
        QCOMPARE(settings.stringArrayForKey(keys::CurrentCalendars),
                 TextList({"eds:system-calendar"}));

        // The store's events make the same list as the same calendar read from a file.
        test::writeFile(folder / "personal.ics", test::kPersonalCalendar);
        session.window().startDateEdit()->setDate(QDate(2026, 3, 1));
        session.window().endDateEdit()->setDate(QDate(2026, 4, 30));
        std::ostringstream fromFile, err;
        QCOMPARE(cli::runCommand(
                     {"list", "--no-desktop-store", "--source", (folder / "personal.ics").string(),
                      "--from", "2026-03-01", "--to", "2026-04-30"},
                     fromFile, err),
                 std::optional<int>(0));
        const QString shown = session.window().outputView()->toPlainText();
        QVERIFY2(shown.contains(u"Team meeting (moved)"), qPrintable(shown));
        QCOMPARE(shown, QString::fromStdString(fromFile.str()));
        // For the documentation: the window as it stands now.
        if (const char* file = std::getenv("DORVANE_SCREENSHOT"))
            QVERIFY(session.window().grab().save(QString::fromLocal8Bit(file)));
    }
};

int main(int argc, char** argv) {
    test::PrivateDesktopStore store;
    test::seedAndStart(store);
    QApplication app(argc, argv);
    DesktopStoreWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopStoreWindowTest.moc"
