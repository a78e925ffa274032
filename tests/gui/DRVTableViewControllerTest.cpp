// The calendar and location tables, the output view and the clipboard, on the real main window
// offscreen with calendars read from small .ics files.
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <memory>
#include <sstream>

#include "app/gui/DorvaneAppDelegate.h"
#include "app/gui/DorvaneSession.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/FileDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "preferences/PreferencesController.h"
#include "support/TestSupport.h"

using namespace dorvane;
namespace fs = std::filesystem;

namespace {

// Takes the name first and the events second, the reverse of calendarText, so a call reads as a
// heading followed by what stands under it. The events are the texts made by event(), simply
// joined.
std::string calendar(const std::string& name, const std::string& events) {
    return test::calendarText(events, name);
}

// The start and end are passed as whole iCalendar property lines, not bare times, so a caller can
// choose between a UTC time (DTSTART:...Z) and a whole day (DTSTART;VALUE=DATE:...). Lines end in
// CRLF as iCalendar asks.
std::string event(const std::string& uid, const std::string& start, const std::string& end,
                  const std::string& summary, const std::string& location = {}) {
    std::string lines = start + "\r\n" + end + "\r\n";
    // An empty location leaves the property out altogether. Such an event is the one that the view
    // and the location table show as "No Location".
    if (!location.empty()) lines += "LOCATION:" + location + "\r\n";
    return test::eventText(uid, lines, summary);
}

// Work: Monday 5 February at the Office; Tuesday 6 February lunch at the Cafe and a review at
// the Office. Home: Wednesday 7 February without location, Saturday 10 February all day.
void writeCalendars(const fs::path& folder) {
    // The times are UTC while the expected texts are local, one hour ahead in February: 080000Z is
    // shown as 9:00. Review is written before Lunch although it starts later, so a list in start
    // order shows that the events were sorted and not taken in file order.
    test::writeFile(folder / "work.ics",
                    calendar("Work", event("standup", "DTSTART:20240205T080000Z",
                                           "DTEND:20240205T081500Z", "Standup", "Office") +
                                         event("review", "DTSTART:20240206T130000Z",
                                               "DTEND:20240206T140000Z", "Review", "Office") +
                                         event("lunch", "DTSTART:20240206T110000Z",
                                               "DTEND:20240206T120000Z", "Lunch", "Cafe")));
    // DTEND of a whole-day event is exclusive in iCalendar, so 10 to 11 February is the single day
    // of the 10th. Dentist leaves the location argument out.
    test::writeFile(folder / "home.ics",
                    calendar("Home", event("dentist", "DTSTART:20240207T090000Z",
                                           "DTEND:20240207T100000Z", "Dentist") +
                                         event("holiday", "DTSTART;VALUE=DATE:20240210",
                                               "DTEND;VALUE=DATE:20240211", "Holiday", "Beach")));
}

// The exact view text for Work alone with the default formats: a heading for the day, one line per
// event, and an empty line after each day, the last one included. Tests compare it whole, so a
// changed space or line break fails them.
const QString kWorkList = QStringLiteral(
    "Monday, 5 February 2024\nStandup [9:00 - 9:15] (Office)\n\n"
    "Tuesday, 6 February 2024\nLunch [12:00 - 13:00] (Cafe)\nReview [14:00 - 15:00] (Office)\n\n");
// The text starts with a line break, so position 0 is not yet a visible letter. Tests that read
// its format use position 3, which lies inside "Select".
const QString kLaunchMessage = QStringLiteral("\nSelect Some Calendars To Get Started");

// The main window shown on the two calendars above (or those of `sourceNames`).
struct Window : test::WindowFixture {
    // The settings are stored before start(), so they are in place when the window first reads
    // them. The order of sourceNames gives the row order the tests count on: Work is row 0 and
    // Home row 1. Both files are written whatever names are passed, so a test can open with one
    // and add the other later.
    explicit Window(const std::map<std::string, SettingValue>& stored = {},
                    const std::vector<std::string>& sourceNames = {"work.ics", "home.ics"}) {
        writeCalendars(folder.path());
        store(stored);
        std::vector<fs::path> sources;
        for (const std::string& name : sourceNames) sources.push_back(folder / name);
        start(sources);
        // Size and show() come before any click: clickBox and clickHeading work out their points
        // from rows and headings that are laid out.
        session->window().resize(1100, 760);
        session->window().show();
    }

    // Calendars are stored in the choice by canonical path, so expected values must be made
    // canonical too, for instance where the temporary folder is reached through a link.
    // fs::canonical throws when the file does not exist, so call this only while the file is
    // there.
    std::string id(const char* file) { return fs::canonical(folder / file).string(); }
    TextList chosen() { return settings.stringArrayForKey(keys::CurrentCalendars); }
    QString cell(QTableView* table, int row, int column) {
        return table->model()->index(row, column).data().toString();
    }
    // The tick is the check state of column 0; the name is in column 1, and a location's count in
    // column 2.
    bool boxTicked(QTableView* table, int row) {
        return table->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // The output type has to be stored before the click, because Go reads it when it copies.
    // click() does nothing on a disabled button, so a test that expects a copy needs a calendar
    // ticked first.
    void go(std::int64_t outputType) {
        settings.setInteger(outputType, keys::OutputType);
        find<QPushButton>("goButton")->click();
        settle();
    }
};

// Clicks where the tick box of `row` is drawn, as a person would.
void clickBox(QTableView* table, int row) {
    const QModelIndex index = table->model()->index(row, 0);
    // Scrolling comes before visualRect(): the rectangle is in viewport coordinates, and a row
    // scrolled out of sight would put the click outside the viewport.
    table->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(index);
    // The style gives a rectangle for the tick box only if the option says that the item has one.
    // Without this flag the point clicked would not be the box.
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    // A tick can start a new processing, so the event loop is given its turn here and callers can
    // check the view and the tables straight away.
    test::settle(*table);
}

void clickHeading(QTableView* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    // sectionViewportPosition() already allows for sideways scrolling. The middle of the section
    // is used because a press near its edge would start a column resize instead of a sort.
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

// QTextCursor::charFormat() gives the format of the character before the cursor. Position 3 in the
// launch message therefore reads the character at index 2, the first "e" of "Select". Callers pass
// a position at least one past the start of the run they mean.
QTextCharFormat formatAt(QPlainTextEdit* view, int position) {
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    return cursor.charFormat();
}

}  // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the rows for the
// test of the same name, and init() and cleanup() run around every row, so each row starts with a
// newly pinned clock and builds its own window.
class DRVTableViewControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The events lie four to nine days after this moment, so they are in the range the window
    // opens with, whatever the real date is. The pin has to be set before a test builds its
    // window.
    void init() { clock::pinNow(test::at("2024-02-01T09:00:00Z")); }
    // The pin outlives the window, so it is taken off here, after failed tests as well, and does
    // not reach whatever runs next.
    void cleanup() { clock::pinNow(std::nullopt); }

    void calendarTicksStoreTheChoiceInTableOrder() {
        Window w;
        QTableView* table = w.calendarTable();
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(w.cell(table, 0, 1), QStringLiteral("Work"));
        QCOMPARE(w.cell(table, 1, 1), QStringLiteral("Home"));
        QCOMPARE(w.viewText(), kLaunchMessage);

        // Home is ticked first and Work second, yet the stored choice below is Work, Home. This
        // tells table order apart from click order.
        clickBox(table, 1);
        QCOMPARE(w.chosen(), (TextList{w.id("home.ics")}));
        QVERIFY(w.find<QPushButton>("goButton")->isEnabled());
        QVERIFY(w.find<QLabel>("goStatusLabel")->text().startsWith(u"Click the Go button"));
        QVERIFY(w.viewText().contains(u"Dentist [10:00 - 11:00] (No Location)"));

        clickBox(table, 0);
        QCOMPARE(w.chosen(), (TextList{w.id("work.ics"), w.id("home.ics")}));
        QVERIFY(w.boxTicked(table, 0) && w.boxTicked(table, 1));
        QVERIFY(w.viewText().startsWith(u"Monday, 5 February 2024\nStandup"));
        // Both calendars together have four locations: Office, Cafe, No Location and Beach. With
        // Work unticked again two are left, No Location and Beach.
        QCOMPARE(w.locationTable()->model()->rowCount(), 4);

        clickBox(table, 0);
        QCOMPARE(w.chosen(), (TextList{w.id("home.ics")}));
        QCOMPARE(w.locationTable()->model()->rowCount(), 2);
        // Unticking the last calendar shows the start-up message; the last results stay.
        clickBox(table, 1);
        QVERIFY(w.chosen().empty());
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
        QCOMPARE(w.viewText(), kLaunchMessage);
        QCOMPARE(w.locationTable()->model()->rowCount(), 2);
        QCOMPARE(w.tables().finalEventArray().size(), size_t{2});
    }

    // The click lands in column 1. Only the box in column 0 may change a tick, so neither the
    // choice nor the view moves.
    void clickOnACalendarsNameChangesNothing() {
        Window w;
        QTableView* table = w.calendarTable();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        QVERIFY(!w.boxTicked(table, 0));
        QVERIFY(w.chosen().empty());
        QCOMPARE(w.viewText(), kLaunchMessage);
    }

    // An empty font or colour means that nothing is stored under that key, so the default is used.
    // That differs from storing an empty string.
    void startupMessageTakesTheDateFontAndColour_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("defaults: red")
            << QString() << QString() << QStringList{"Helvetica"} << qreal{16} << QColor(255, 0, 0);
        QTest::newRow("stored font and colour")
            << "DejaVu Sans"
            << "#1f6feb" << QStringList{"DejaVu Sans"} << qreal{16} << QColor(0x1f, 0x6f, 0xeb);
        // With an unknown family the format carries no font of its own: an empty family list and a
        // point size of 0 are what QTextCharFormat returns for properties that are not set. The
        // text is then drawn in the document's default font, while the colour still applies.
        QTest::newRow("font nobody has: default font")
            << "No Such Font Anywhere" << QString() << QStringList{} << qreal{0}
            << QColor(255, 0, 0);
    }
    void startupMessageTakesTheDateFontAndColour() {
        QFETCH(QString, font);
        QFETCH(QString, color);
        QFETCH(QStringList, families);
        QFETCH(qreal, points);
        QFETCH(QColor, shown);
        std::map<std::string, SettingValue> stored;
        if (!font.isEmpty()) stored[keys::dateFont] = font.toStdString();
        if (!color.isEmpty()) stored[keys::dateColor] = color.toStdString();
        Window w(stored);
        QPlainTextEdit* view = w.find<QPlainTextEdit>("outputTextEdit");
        QCOMPARE(w.viewText(), kLaunchMessage);
        const QTextCharFormat format = formatAt(view, 3);
        QCOMPARE(format.fontFamilies().toStringList(), families);
        QCOMPARE(format.fontPointSize(), points);
        QCOMPARE(format.foreground().color(), shown);
    }

    // With nothing processed yet there are no records to rebuild, so the notification leaves the
    // message alone, even in its old red, although green is already stored. Once something has
    // been processed the same notification shows the last records, as
    // rebuildAfterTheLastCalendarShowsTheLastRecords checks.
    void updateAttributesBeforeAnyProcessingKeepsTheStartupMessage() {
        Window w;
        w.settings.setObject(std::string("#00ff00"), keys::dateColor);
        w.nc.postNotificationName(notifications::UpdateAttributes);
        QCOMPARE(w.viewText(), kLaunchMessage);
        QCOMPARE(formatAt(w.find<QPlainTextEdit>("outputTextEdit"), 3).foreground().color(),
                 QColor(255, 0, 0));
    }

    void viewShowsTheListInItsFontsAndColours() {
        Window w({{keys::dateColor, std::string("#204080")},
                  {keys::eventColor, std::string("#008000")}});
        clickBox(w.calendarTable(), 0);
        QCOMPARE(w.viewText(), kWorkList);
        QPlainTextEdit* view = w.find<QPlainTextEdit>("outputTextEdit");
        const QTextCharFormat heading = formatAt(view, 3);
        QCOMPARE(heading.fontFamilies().toStringList(), QStringList{"Helvetica"});
        QCOMPARE(heading.fontPointSize(), qreal{16});
        QCOMPARE(heading.foreground().color(), QColor(0x20, 0x40, 0x80));
        // "Standup" begins at index 24, after the 23 characters of the heading and its line break.
        // Position 26 reads the character at 25, which is inside the event line. Position 24
        // itself would still read what comes before it.
        const QTextCharFormat line = formatAt(view, kWorkList.indexOf(u"Standup") + 2);
        QCOMPARE(line.fontFamilies().toStringList(), QStringList{"Garamond"});
        QCOMPARE(line.fontPointSize(), qreal{11});
        QCOMPARE(line.foreground().color(), QColor(0, 0x80, 0));
    }

    void locationTicksNarrowTheView() {
        Window w;
        clickBox(w.calendarTable(), 0);
        QTableView* locations = w.locationTable();
        QCOMPARE(locations->model()->rowCount(), 2);
        QCOMPARE(w.cell(locations, 0, 1), QStringLiteral("Office"));
        QCOMPARE(w.cell(locations, 0, 2), QStringLiteral("2"));
        QCOMPARE(w.cell(locations, 1, 1), QStringLiteral("Cafe"));

        // Office has the only event on Monday, so unticking it removes the Monday heading too and
        // not just the event lines.
        clickBox(locations, 0);
        QVERIFY(!w.boxTicked(locations, 0));
        QCOMPARE(w.viewText(), QStringLiteral("Tuesday, 6 February 2024\nLunch [12:00 - 13:00] "
                                              "(Cafe)\n\n"));

        QPushButton* all = w.find<QPushButton>("allButton");
        // The button offers to de-select as long as any location is ticked. Here Cafe still is and
        // Office is not, so the first click unticks the rest and the second one ticks both.
        QCOMPARE(all->text(), QStringLiteral("De-Select &All"));
        all->click();
        w.settle();
        QCOMPARE(all->text(), QStringLiteral("Select &All"));
        QVERIFY(!w.boxTicked(locations, 0) && !w.boxTicked(locations, 1));
        // A calendar is still chosen, so the view is empty here and does not go back to the launch
        // message.
        QCOMPARE(w.viewText(), QString());
        all->click();
        w.settle();
        QCOMPARE(all->text(), QStringLiteral("De-Select &All"));
        QVERIFY(w.boxTicked(locations, 0) && w.boxTicked(locations, 1));
        QCOMPARE(w.viewText(), kWorkList);
    }

    void clipboardForms_data() {
        QTest::addColumn<qint64>("outputType");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("plain text") << qint64{0} << QStringList{"text/plain"}
                                    << QStringLiteral("Monday, 5 February 2024\nStandup");
        // Type 1 puts the HTML source on the clipboard as plain text, for pasting into a page's
        // source. It is not offered as text/html, which would make the receiving program render
        // it.
        QTest::newRow("HTML as text") << qint64{1} << QStringList{"text/plain"}
                                      << QStringLiteral(
                                             "<p class = \"eventdate\">Monday, 5 "
                                             "February 2024</p>\n<p class = "
                                             "\"eventitem\">Standup");
        // Listed in alphabetical order, because the test sorts the offered formats before
        // comparing: the order in which they are offered does not matter.
        const QStringList rich{"application/rtf", "text/html", "text/plain", "text/rtf"};
        QTest::newRow("rich text")
            << qint64{2} << rich << QStringLiteral("Monday, 5 February 2024\nStandup");
        QTest::newRow("any other value is rich text")
            << qint64{7} << rich << QStringLiteral("Monday, 5 February 2024\nStandup");
    }
    void clipboardForms() {
        QFETCH(qint64, outputType);
        QFETCH(QStringList, formats);
        QFETCH(QString, textStart);
        Window w;
        clickBox(w.calendarTable(), 0);
        w.go(outputType);
        const QMimeData* item = QGuiApplication::clipboard()->mimeData();
        QVERIFY(item);
        QStringList offered = item->formats();
        offered.sort();
        QCOMPARE(offered, formats);
        QVERIFY2(item->text().startsWith(textStart), qPrintable(item->text()));
        // HTML as text carries markup and cannot equal the view. For the other types the whole
        // text must match, not only its start.
        if (outputType == 0 || outputType >= 2) QCOMPARE(item->text(), w.viewText());
        if (formats.contains(u"text/rtf")) {
            QVERIFY(item->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
            // The same bytes are offered under both names, since programs differ in which of the
            // two they ask for.
            QCOMPARE(item->data(QStringLiteral("application/rtf")),
                     item->data(QStringLiteral("text/rtf")));
            QVERIFY(item->html().contains(u"Standup [9:00 - 9:15] (Office)"));
            QVERIFY(item->html().contains(u"Garamond"));
        }
    }

    // Go writes exactly the records the view shows, and a rebuild keeps the location filter.
    void clipboardAndRebuildKeepTheLocationFilter() {
        Window w;
        clickBox(w.calendarTable(), 0);
        // Row 1 of the location table is Cafe, the place of Lunch. With it unticked, Lunch must
        // stay out of the view and of both copies made below.
        clickBox(w.locationTable(), 1);  // untick Cafe
        w.go(0);
        QCOMPARE(QGuiApplication::clipboard()->text(), w.viewText());
        QVERIFY(!w.viewText().contains(u"Lunch"));

        // Format 3 leaves out the location but keeps the space before it, hence the blank after
        // the closing bracket in the expected lines. The filter has to work from the record's
        // location and not from the printed line, which no longer names it.
        w.settings.setInteger(3, keys::locationOutputFormat);
        w.nc.postNotificationName(notifications::UpdateAttributes);
        w.settle();
        QCOMPARE(w.viewText(), QStringLiteral("Monday, 5 February 2024\nStandup [9:00 - 9:15] \n\n"
                                              "Tuesday, 6 February 2024\nReview [14:00 - 15:00] "
                                              "\n\n"));
        QVERIFY(!w.boxTicked(w.locationTable(), 1));
        w.go(1);
        QVERIFY(!QGuiApplication::clipboard()->text().contains(u"Lunch"));
        QVERIFY(QGuiApplication::clipboard()->text().contains(u"Review [14:00 - 15:00] "));
    }

    // A rebuild and a narrowing asked together, and Go before either is shown: the view and the
    // clipboard both get the new lines of the ticked locations only.
    void rebuildAndNarrowingAskedTogetherBothShow() {
        Window w;
        clickBox(w.calendarTable(), 0);
        w.settings.setInteger(3, keys::locationOutputFormat);
        w.nc.postNotificationName(notifications::UpdateAttributes);
        // Called directly and not through clickBox, which settles and would let the rebuild finish
        // first. This way the untick arrives while the rebuild is still pending.
        w.tables().locationTableClicked(1);  // untick Cafe while the lines are made anew
        // go() settles only after its click, so the copy itself cannot count on the pending work
        // having been shown. Both changes must be in the copied text: no Lunch, and no locations.
        w.go(0);
        const QString expected = QStringLiteral(
            "Monday, 5 February 2024\nStandup [9:00 - 9:15] \n\n"
            "Tuesday, 6 February 2024\nReview [14:00 - 15:00] \n\n");
        QCOMPARE(w.viewText(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void rebuildAfterTheLastCalendarShowsTheLastRecords() {
        Window w;
        clickBox(w.calendarTable(), 0);
        // The second click unticks Work and brings back the launch message, but the records of the
        // last processing are kept, and the rebuild below shows them again.
        clickBox(w.calendarTable(), 0);
        QCOMPARE(w.viewText(), kLaunchMessage);
        w.nc.postNotificationName(notifications::UpdateAttributes);
        w.settle();
        QCOMPARE(w.viewText(), kWorkList);
    }

    // A calendar unticked and ticked again shows its list as things are now: as before when
    // nothing changed, and following a setting, the calendar file or the time zone changed
    // meanwhile; its locations are all ticked again.
    void aListAskedAgainShowsWhatChangedMeanwhile_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QString() << kWorkList;
        // The full list is expected although Cafe was unticked: ticking the calendar again starts
        // with all its locations ticked.
        QTest::newRow("a location was unticked") << QStringLiteral("location") << kWorkList;
        QTest::newRow("the location format")
            << QStringLiteral("setting")
            << QStringLiteral(
                   "Monday, 5 February 2024\nStandup [9:00 - 9:15] \n\n"
                   "Tuesday, 6 February 2024\nLunch [12:00 - 13:00] \n"
                   "Review [14:00 - 15:00] \n\n");
        QTest::newRow("the calendar file")
            << QStringLiteral("file")
            << QString(kWorkList).replace(QStringLiteral("Standup"),
                                          QStringLiteral("Daily standup"));
        // New York is five hours behind UTC in February, so 08:00Z becomes 3:00, 11:00Z becomes
        // 6:00 and 13:00Z becomes 8:00. The days stay the same.
        QTest::newRow("the time zone")
            << QStringLiteral("zone")
            << QStringLiteral(
                   "Monday, 5 February 2024\nStandup [3:00 - 3:15] (Office)\n\n"
                   "Tuesday, 6 February 2024\nLunch [6:00 - 7:00] (Cafe)\n"
                   "Review [8:00 - 9:00] (Office)\n\n");
    }
    void aListAskedAgainShowsWhatChangedMeanwhile() {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        Window w;
        clickBox(w.calendarTable(), 0);
        if (change == u"location") clickBox(w.locationTable(), 1);  // untick Cafe
        clickBox(w.calendarTable(), 0);
        QCOMPARE(w.viewText(), kLaunchMessage);
        // Held in an optional so that it exists in the time zone row alone and lasts to the end of
        // the test, past the tick and its checks.
        std::optional<test::PinnedLocaleAndZone> zone;
        // Nothing is announced for any of these changes: no notification is posted and no refresh
        // is asked for. Ticking the calendar again has to notice them by itself, so a list kept
        // from before must not be shown unchecked.
        if (change == u"setting") w.settings.setInteger(3, keys::locationOutputFormat);
        if (change == u"zone") zone.emplace("en_GB.UTF-8", "America/New_York");
        if (change == u"file") {
            std::string text = test::readFile(w.folder / "work.ics");
            // 15 is the length of "SUMMARY:Standup", 8 for the property name with its colon and 7
            // for the title. If the text were not found, replace() would throw and the test would
            // fail here.
            text.replace(text.find("SUMMARY:Standup"), 15, "SUMMARY:Daily standup");
            test::writeFile(w.folder / "work.ics", text);
        }
        clickBox(w.calendarTable(), 0);
        QCOMPARE(w.viewText(), expected);
        QTableView* locations = w.locationTable();
        QCOMPARE(locations->model()->rowCount(), 2);
        QVERIFY(w.boxTicked(locations, 0) && w.boxTicked(locations, 1));
    }

    void weekdayUntickReprocesses() {
        Window w;
        clickBox(w.calendarTable(), 0);
        // Unlike a location tick, a weekday tick processes the events again, so the location table
        // changes as well: Cafe loses its only event and its row, and the count of Office falls
        // from 2 to 1.
        w.find<QCheckBox>("tuesdayCheckBox")->click();
        w.settle();
        QCOMPARE(w.viewText(), QStringLiteral("Monday, 5 February 2024\nStandup [9:00 - 9:15] "
                                              "(Office)\n\n"));
        QCOMPARE(w.locationTable()->model()->rowCount(), 1);
        QCOMPARE(w.cell(w.locationTable(), 0, 2), QStringLiteral("1"));
    }

    void headingsSortTheRows() {
        Window w;
        QTableView* calendars = w.calendarTable();
        // The first click on a heading sorts upwards and the second downwards. The rows then read
        // Home, Work, and the stored choice below follows that shown order instead of the order of
        // the sources.
        clickHeading(calendars, 1);
        QCOMPARE(w.cell(calendars, 0, 1), QStringLiteral("Home"));
        QCOMPARE(w.cell(calendars, 1, 1), QStringLiteral("Work"));
        clickBox(calendars, 0);
        QCOMPARE(w.chosen(), (TextList{w.id("home.ics")}));
        clickBox(calendars, 1);
        QCOMPARE(w.chosen(), (TextList{w.id("home.ics"), w.id("work.ics")}));
        clickHeading(calendars, 1);
        QCOMPARE(w.cell(calendars, 0, 1), QStringLiteral("Work"));

        QTableView* locations = w.locationTable();
        clickHeading(locations, 2);  // by count, ascending; equal counts keep their order
        QStringList order;
        for (int row = 0; row < locations->model()->rowCount(); ++row) {
            order << w.cell(locations, row, 1);
        }
        // Cafe, No Location and Beach have one event each and Office has two. The three equal ones
        // keep the order they had before the sort, so the sort has to be stable.
        QCOMPARE(order, (QStringList{"Cafe", "No Location", "Beach", "Office"}));
        // A processing shows the processor's order again.
        w.nc.postNotificationName(notifications::ProcessEvents);
        w.settle();
        QCOMPARE(w.cell(locations, 0, 1), QStringLiteral("Office"));
    }

    // Every way of reading the calendars again keeps the ticks of those still there, so the
    // table, the stored choice, the list and Go agree.
    void readingCalendarsAgainKeepsTheirTicks_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Refresh button") << QStringLiteral("refreshButton");
        QTest::newRow("Refresh Calendars") << QStringLiteral("refreshCalendarsAction");
        QTest::newRow("Add Calendar File") << QStringLiteral("addCalendarFileAction");
        QTest::newRow("Add Calendar Folder") << QStringLiteral("addCalendarFolderAction");
    }
    void readingCalendarsAgainKeepsTheirTicks() {
        QFETCH(QString, command);
        Window w;
        // The file lies in a folder that is not among the sources, so the two refresh commands do
        // not find it and only the add commands bring it in.
        test::writeFile(w.folder / "more" / "club.ics",
                        calendar("Club", ::event("match", "DTSTART:20240208T170000Z",
                                                 "DTEND:20240208T190000Z", "Match", "Pitch")));
        clickBox(w.calendarTable(), 1);  // Home
        // Both answers are prepared for every row, although a row uses one of them at most. The
        // file dialog object is shared by the tests, which is why the answers are cleared again
        // after the command.
        FileDialog::instance().setNextFileName(
            QString::fromStdString((w.folder / "more" / "club.ics").string()));
        FileDialog::instance().setNextDirectory(
            QString::fromStdString((w.folder / "more").string()));
        if (command == u"refreshButton") {
            w.find<QPushButton>("refreshButton")->click();
        } else {
            w.find<QAction>(command.toLatin1().constData())->trigger();
        }
        w.settle();
        FileDialog::instance().setNextFileNames({});  // nothing left over for the next test
        FileDialog::instance().setNextDirectory({});

        QTableView* table = w.calendarTable();
        // The add commands list Club as a third calendar; a refresh leaves the two that were
        // there.
        const int rows = command.startsWith(u"add") ? 3 : 2;
        QCOMPARE(table->model()->rowCount(), rows);
        for (int row = 0; row < rows; ++row) {
            // Compares by name and not by row number, so the check holds wherever the new calendar
            // is placed, and it also shows that Club comes in unticked.
            QCOMPARE(w.boxTicked(table, row), w.cell(table, row, 1) == u"Home");
        }
        QCOMPARE(w.chosen(), (TextList{w.id("home.ics")}));
        QVERIFY(w.viewText().contains(u"Dentist [10:00 - 11:00] (No Location)"));
        QVERIFY(!w.viewText().contains(u"Match"));
        QVERIFY(w.find<QPushButton>("goButton")->isEnabled());
        w.go(0);
        QCOMPARE(QGuiApplication::clipboard()->text(), w.viewText());
    }

    // A ticked calendar that is gone after a refresh leaves the choice; with none left, Go is
    // off again.
    void refreshDropsTheTicksOfCalendarsThatAreGone() {
        Window w;
        clickBox(w.calendarTable(), 0);
        fs::remove(w.folder / "work.ics");
        w.find<QPushButton>("refreshButton")->click();
        w.settle();
        QVERIFY(w.chosen().empty());
        // Row 0 is Home now, which was not ticked. A tick kept by row number would have passed
        // from Work to Home.
        QVERIFY(!w.boxTicked(w.calendarTable(), 0));
        QCOMPARE(w.viewText(), kLaunchMessage);
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
    }

    // Go with nothing to copy leaves the clipboard and the count of copies as they were and
    // says why, in the alert style.
    void goWithNothingToCopyChangesNothing_data() {
        QTest::addColumn<QString>("emptying");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no event in the range")
            << QStringLiteral("range") << QStringLiteral("no event in the date range");
        QTest::newRow("every weekday unticked")
            << QStringLiteral("weekdays") << QStringLiteral("every weekday is unticked");
        QTest::newRow("every location unticked")
            << QStringLiteral("locations") << QStringLiteral("every location is unticked");
    }
    void goWithNothingToCopyChangesNothing() {
        QFETCH(QString, emptying);
        QFETCH(QString, reason);
        // Starting from 2 tells an untouched count apart from one that was reset to 0 or raised to
        // 3.
        Window w({{keys::goCount, std::int64_t{2}}});
        clickBox(w.calendarTable(), 0);
        if (emptying == u"range") {
            // All the events are in February, so a range starting in June has none of them.
            w.find<QDateTimeEdit>("startDateEdit")->setDate(QDate(2024, 6, 1));
        } else if (emptying == u"weekdays") {
            for (QCheckBox* box : w.session->window().weekdayBoxes()) box->click();
        } else {
            w.find<QPushButton>("allButton")->click();
        }
        w.settle();
        QCOMPARE(w.viewText(), QString());
        // Set after the emptying and just before Go, so that any write to the clipboard would
        // replace it. The calendar is still ticked, so the click does reach Go's own check.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        w.go(2);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(w.settings.integerForKey(keys::goCount), std::int64_t{2});
        QLabel* status = w.find<QLabel>("goStatusLabel");
        QVERIFY2(status->text().contains(u"Nothing to copy") && status->text().contains(reason),
                 qPrintable(status->text()));
        QCOMPARE(status->frameShape(), QFrame::Box);
    }

    // A new start date moves the end date and processes the new range, so the view and Go
    // never show the old range.
    void newStartDateProcessesTheNewRange() {
        Window w;
        clickBox(w.calendarTable(), 0);
        QCOMPARE(w.viewText(), kWorkList);
        // Setting the date sends the same change signal as an edit by hand. Nothing else asks for
        // a processing here, so the shorter list has to come from that signal.
        w.find<QDateTimeEdit>("startDateEdit")->setDate(QDate(2024, 2, 6));
        w.settle();
        QCOMPARE(w.viewText(), QStringLiteral("Tuesday, 6 February 2024\nLunch [12:00 - 13:00] "
                                              "(Cafe)\nReview [14:00 - 15:00] (Office)\n\n"));
        w.go(0);
        QCOMPARE(QGuiApplication::clipboard()->text(), w.viewText());
    }

    // A new interval, taken up when the preferences close, processes the new range as well.
    void newIntervalProcessesTheNewRange() {
        Window w({{keys::EndDateInterval, std::int64_t{0}}});
        // setDate() keeps the editor's time of day, so the range begins in the course of Monday
        // and not at midnight. With an interval of 0 months it holds no event, and Standup, over
        // at 9:15, stays out after the interval grows too.
        w.find<QDateTimeEdit>("startDateEdit")->setDate(QDate(2024, 2, 5));
        clickBox(w.calendarTable(), 0);
        QVERIFY(w.viewText().isEmpty());
        w.session->delegate().openPreferences(nullptr);
        auto* prefs = w.session->delegate().prefController();
        test::child<QSpinBox>(*prefs->window(), "monthIntervalSpinBox")->setValue(2);
        // The new interval counts once the window closes, not while the number is being changed.
        // Two months from 5 February give 5 April.
        prefs->window()->close();
        w.settle();
        QCOMPARE(w.find<QDateTimeEdit>("endDateEdit")->date(), QDate(2024, 4, 5));
        QCOMPARE(w.viewText(), QStringLiteral("Tuesday, 6 February 2024\nLunch [12:00 - 13:00] "
                                              "(Cafe)\nReview [14:00 - 15:00] (Office)\n\n"));
    }

    void spaceTicksTheCurrentRow() {
        Window w;
        QTableView* table = w.calendarTable();
        table->setFocus();
        // The current cell is the name in column 1, yet Space changes the tick in column 0 of that
        // row. The checks follow without settling, so the tick and the stored choice must change
        // within the key press.
        table->setCurrentIndex(table->model()->index(1, 1));
        QTest::keyClick(table, Qt::Key_Space);
        QVERIFY(w.boxTicked(table, 1));
        QCOMPARE(w.chosen(), (TextList{w.id("home.ics")}));
        QTest::keyClick(table, Qt::Key_Space);
        QVERIFY(!w.boxTicked(table, 1));
        QVERIFY(w.chosen().empty());
    }

    void removeCalendarSourceForgetsIt() {
        Window w({}, {"work.ics"});
        w.tables().addCalendarSources({w.folder / "home.ics"});
        w.settle();
        clickBox(w.calendarTable(), 1);  // Home
        QStringList offered;
        // Stands in for the dialog that would wait for a person. It records what is offered and
        // picks the first. Only home.ics is offered, because work.ics was given when the window
        // opened and was not added to the stored sources.
        w.tables().setSourceChooser([&](const QStringList& sources, QWidget*) {
            offered = sources;
            return std::optional<QString>(sources.first());
        });
        w.find<QAction>("removeCalendarSourceAction")->trigger();
        w.settle();
        const QString home = QString::fromStdString((w.folder / "home.ics").string());
        QCOMPARE(offered, QStringList{home});
        QVERIFY(w.settings.stringArrayForKey(keys::CalendarSources).empty());
        QCOMPARE(w.calendarTable()->model()->rowCount(), 1);
        QCOMPARE(w.cell(w.calendarTable(), 0, 1), QStringLiteral("Work"));
        // The removed calendar was ticked, so it must leave the choice as well as the table, and
        // with none left Go is disabled.
        QVERIFY(w.chosen().empty());
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
    }

    // With no calendar at all the window says how to add one and where it looked.
    void noCalendarSaysHowToAddOne() {
        Window w({}, {"empty-folder"});
        // The folder is created after the window has opened, and the refresh then reads a source
        // that exists but is empty. That is the case without calendars, as opposed to a source
        // that cannot be read.
        fs::create_directories(w.folder / "empty-folder");
        w.find<QPushButton>("refreshButton")->click();
        QLabel* help = w.find<QLabel>("noCalendarsLabel");
        QVERIFY(help->isVisible());
        QVERIFY2(
            help->text().contains(u"Add Calendar File") &&
                help->text().contains(QString::fromStdString((w.folder / "empty-folder").string())),
            qPrintable(help->text()));
        // It names accounts too, and no sentence ends in a doubled stop.
        QVERIFY(help->text().contains(u"Add Account"));
        QVERIFY(!help->text().contains(u"…."));
        Window some;
        QVERIFY(!some.find<QLabel>("noCalendarsLabel")->isVisible());
    }

    // The files the window is opened with ("Open With", the command line) are ticked and
    // listed; one that is not there opens the window all the same, which names it.
    void filesItIsOpenedWithAreTickedAndAMissingOneNamed() {
        // Uses the plain fixture and not Window, because here the sources come through the command
        // line and open(), not through start().
        test::WindowFixture w;
        writeCalendars(w.folder.path());
        const fs::path missing = w.folder / "missing.ics";
        cli::WindowOptions options;
        std::ostringstream out, err;
        // An empty optional means that the command line gives no exit code, so the program goes on
        // to open the window with the options filled in. The missing file does not stop it at this
        // point.
        QCOMPARE(cli::runCommand({(w.folder / "work.ics").string(), missing.string()}, out, err,
                                 &options),
                 std::optional<int>());
        w.open(options);
        w.settle();
        QCOMPARE(w.settings.stringArrayForKey(keys::CurrentCalendars),
                 TextList{fs::canonical(w.folder / "work.ics").string()});
        QCOMPARE(w.calendarTable()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QCOMPARE(w.viewText(), kWorkList);
        QVERIFY(w.find<QPushButton>("goButton")->isEnabled());
        QCOMPARE(
            w.find<QLabel>("sourceProblemsLabel")->text(),
            QString::fromStdString(missing.string()) + ": cannot be read: no such file or folder");
    }

    void sourceThatFailsIsShown() {
        // One source that cannot be read must not keep the others out: Work is still listed next
        // to the message.
        Window w({}, {"work.ics", "missing.ics"});
        QLabel* problems = w.find<QLabel>("sourceProblemsLabel");
        QVERIFY(problems->isVisible());
        QVERIFY2(problems->text().contains(u"missing.ics"), qPrintable(problems->text()));
        QCOMPARE(w.calendarTable()->model()->rowCount(), 1);

        Window fine;
        QVERIFY(!fine.find<QLabel>("sourceProblemsLabel")->isVisible());
    }

    // These tests have no session bus, so no desktop store: the files are listed as ever, and
    // the window says once, in plain words, that the store's calendars are missing (a passing
    // message, not a lasting line; no words of D-Bus); left out by the settings, nothing is said.
    void missingDesktopStoreIsSaidOnceInPlainWords() {
        Window w;
        auto* passing = w.find<QLabel>("passingNoticeLabel");
        QVERIFY(passing->isVisible());
        QCOMPARE(passing->text(), QStringLiteral("The desktop's calendar store is not running, so "
                                                 "its calendars are not listed."));
        QVERIFY(!w.find<QLabel>("storeNoticeLabel")->isVisible());
        QCOMPARE(w.calendarTable()->model()->rowCount(), 2);
        QVERIFY(!w.find<QLabel>("sourceProblemsLabel")->isVisible());
        // It goes when its time is up, and is not said again when the calendars are read anew.
        auto* timer = w.find<QTimer>("passingNoticeTimer");
        QVERIFY(timer->isActive() && timer->isSingleShot());
        // Restarts the notice's own timer with no delay, so its timeout runs the real hiding code
        // without the test waiting for the full time. The hiding needs the event loop, hence
        // QTRY_VERIFY and not a plain check.
        timer->start(0);
        QTRY_VERIFY(!passing->isVisible());
        w.find<QPushButton>("refreshButton")->click();
        w.settle();
        QVERIFY(!passing->isVisible());
        QVERIFY(!w.find<QLabel>("storeNoticeLabel")->isVisible());

        Window storeLeftOut({{keys::UseDesktopCalendars, std::int64_t{0}}});
        QVERIFY(!storeLeftOut.find<QLabel>("passingNoticeLabel")->isVisible());
        QVERIFY(!storeLeftOut.find<QLabel>("storeNoticeLabel")->isVisible());
        QCOMPARE(storeLeftOut.calendarTable()->model()->rowCount(), 2);
    }

    void addedSourcesAreKeptAndListed() {
        Window w({}, {"work.ics"});
        QCOMPARE(w.calendarTable()->model()->rowCount(), 1);
        w.tables().addCalendarSources({w.folder / "home.ics"});
        // The source is stored within the call, before anything settles, while the table is
        // checked after settling. It is kept as the path that was passed, not in canonical form as
        // the chosen calendars are.
        QCOMPARE(w.settings.stringArrayForKey(keys::CalendarSources),
                 (TextList{(w.folder / "home.ics").string()}));
        w.settle();
        QCOMPARE(w.calendarTable()->model()->rowCount(), 2);
        QCOMPARE(w.cell(w.calendarTable(), 1, 1), QStringLiteral("Home"));
    }
};

// Makes a main() with an application object, which the widgets and the clipboard need. The moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(DRVTableViewControllerTest)
#include "DRVTableViewControllerTest.moc"
