// The window with a private desktop calendar store (DesktopStoreEnvironment.h), offscreen: the
// store's calendars are listed before the files, and ticking one stores its identifier.
#include <QLabel>
#include <QTableView>
#include <QtTest>
#include <cstdlib>
#include <memory>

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
