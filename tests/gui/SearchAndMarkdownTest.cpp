// The search field above the list and the Markdown clipboard form, on the real main window
// offscreen: the search narrows the list as the location ticks do, the location counts follow it,
// and Go copies what is shown; Markdown goes on the clipboard as text and as text/markdown.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/support/WindowFixture.h"
#include "mainwindow/DRVTableViewController.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"
#include "support/TestSupport.h"

using namespace dorvane;

namespace {

// A session on one calendar of three February meetings in two rooms, its calendar ticked and
// its list shown; the clipboard holds "old".
struct Window : test::WindowFixture {
    Window() {
        const std::filesystem::path file = folder / "work.ics";
        const auto event = [](const char* uid, const char* day, const char* more,
                              const char* title) {
            return test::eventText(uid,
                                   std::string("DTSTART:202402") + day +
                                       "T080000Z\r\nDTEND:202402" + day + "T090000Z\r\n" + more,
                                   title);
        };
        test::writeFile(
            file, test::calendarText(event("1", "05", "LOCATION:Room 1\r\n", "Caf\u00e9 planning") +
                                         event("2", "06",
                                               "LOCATION:Room 1\r\nDESCRIPTION:Lunch at the "
                                               "CAFE\r\n",
                                               "Lunch") +
                                         event("3", "07", "LOCATION:Room 2\r\n", "Review"),
                                     "work"));
        store({{keys::OutputType, std::int64_t{0}}});
        start({file});
        tables().calendarTableSelected(0);
        settle();
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    }
    void search(const QString& text) {
        find<QLineEdit>("searchLineEdit")->setText(text);
        settle();
    }
    // "Room 1=2 Room 2=1": each row of the location table with the count it shows.
    QString counts() {
        QStringList rows;
        QTableView* table = locationTable();
        for (int row = 0; row < tables().numberOfRowsInTableView(table); ++row) {
            rows << tables().objectValueForTableColumn(table, "eventLocation", row).toString() +
                        u'=' +
                        tables().objectValueForTableColumn(table, "eventCount", row).toString();
        }
        return rows.join(u' ');
    }
    void go() {
        find<QPushButton>("goButton")->click();
        settle();
    }
    QString clipboard() { return QGuiApplication::clipboard()->text(); }
};

}  // namespace

class SearchAndMarkdownTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clock::pinNow(test::at("2024-02-01T09:00:00Z")); }
    void cleanup() { clock::pinNow(std::nullopt); }

    void searchNarrowsTheListTheCountsAndGo_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("counts");
        // A title with an accent and a description in capitals; a location; nothing.
        QTest::newRow("cafe") << "cafe" << QStringList{"Caf\u00e9 planning", "Lunch"}
                              << "Room 1=2 Room 2=0";
        QTest::newRow("room 2") << "ROOM 2" << QStringList{"Review"} << "Room 1=0 Room 2=1";
        QTest::newRow("empty") << "" << QStringList{"Caf\u00e9 planning", "Lunch", "Review"}
                               << "Room 1=2 Room 2=1";
    }
    void searchNarrowsTheListTheCountsAndGo() {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QFETCH(QString, counts);
        Window w;
        w.search(QStringLiteral("review"));  // a search before, so that clearing it is tried too
        w.search(search);
        const QStringList all{"Caf\u00e9 planning", "Lunch", "Review"};
        for (const QString& title : all) {
            QCOMPARE(w.viewText().contains(title), shown.contains(title));
        }
        QCOMPARE(w.counts(), counts);
        if (search == u"cafe" && qEnvironmentVariableIsSet("DORVANE_SCREENSHOT_DIR")) {
            w.session->window().resize(900, 640);
            w.settle();
            test::keepScreenshot(w.session->window(), QStringLiteral("search-window"));
        }
        w.go();
        for (const QString& title : all) {
            QCOMPARE(w.clipboard().contains(title), shown.contains(title));
        }
    }

    void aSearchThatFindsNothingLeavesTheClipboard() {
        Window w;
        w.search(QStringLiteral("nowhere"));
        QCOMPARE(w.counts(), QStringLiteral("Room 1=0 Room 2=0"));
        w.go();
        QCOMPARE(w.clipboard(), QStringLiteral("old"));
    }

    void markdownGoesOnTheClipboardAsTextAndAsMarkdown() {
        Window w;
        w.find<QRadioButton>("markdownRadioButton")->click();
        QCOMPARE(w.settings.integerForKey(keys::OutputType), 3);
        w.go();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasFormat(QStringLiteral("text/markdown")));
        const QString markdown = QString::fromUtf8(data->data(QStringLiteral("text/markdown")));
        QCOMPARE(data->text(), markdown);
        QVERIFY2(markdown.startsWith(u"## Monday, 5 February 2024\n\n- Caf\u00e9 planning"),
                 qPrintable(markdown));
        QVERIFY(markdown.contains(u"\n- Review [9:00 - 10:00] (Room 2)\n"));
    }
};

QTEST_MAIN(SearchAndMarkdownTest)
#include "SearchAndMarkdownTest.moc"
