// The window with a private desktop calendar store (DesktopStoreEnvironment.h), offscreen: the
// store's calendars are listed before the files, ticking one stores its identifier, and its
// events make the list the same calendar makes from a file.
#include <QDateTimeEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <optional>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "desktop/DesktopStoreEnvironment.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "platform/SettingsKeys.h"

using namespace dorvane;

class DesktopStoreWindowTest : public QObject {
    Q_OBJECT

private slots:
    void listsStoreCalendarsBeforeFiles() {
        test::WindowFixture fixture;
        const auto& folder = fixture.folder;
        test::writeFile(folder / "trips.ics", test::calendarText("", "Trips"));
        fixture.start({folder / "trips.ics"});
        MainWindow& window = fixture.session->window();
        window.resize(1100, 760);
        window.show();

        auto* table = fixture.find<QTableView>("calendarTable");
        QStringList titles;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            titles << table->model()->index(row, 1).data().toString();
        QCOMPARE(titles, QStringList({"Birthdays & Anniversaries", "Holidays", "Personal",
                                      "Work (Archive)", "Work (On This Computer)", "Trips"}));
        QVERIFY(fixture.find<QLabel>("storeNoticeLabel")->isHidden());

        fixture.tables().calendarTableSelected(static_cast<int>(titles.indexOf("Personal")));
        fixture.settle();
        QCOMPARE(fixture.settings.stringArrayForKey(keys::CurrentCalendars),
                 TextList({"eds:system-calendar"}));

        // The store's events make the same list as the same calendar read from a file.
        test::writeFile(folder / "personal.ics", test::kPersonalCalendar);
        window.startDateEdit()->setDate(QDate(2026, 3, 1));
        window.endDateEdit()->setDate(QDate(2026, 4, 30));
        fixture.settle();
        std::ostringstream fromFile, err;
        QCOMPARE(cli::runCommand(
                     {"list", "--no-desktop-store", "--source", (folder / "personal.ics").string(),
                      "--from", "2026-03-01", "--to", "2026-04-30"},
                     fromFile, err),
                 std::optional<int>(0));
        const QString shown = window.outputView()->toPlainText();
        QVERIFY2(shown.contains(u"Team meeting (moved)"), qPrintable(shown));
        QCOMPARE(shown, QString::fromStdString(fromFile.str()));
        // For the documentation: the window as it stands now.
        test::keepScreenshot(window, QStringLiteral("desktop-store-window"));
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
