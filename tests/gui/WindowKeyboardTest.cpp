// The main window from the keyboard, offscreen: dates typed as the locale writes them, and the
// Alt+letter mnemonics of its controls and menus.
#include <QApplication>
#include <QDateTimeEdit>
#include <QLocale>
#include <QtTest>
#include <memory>

#include "gui/support/WindowFixture.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace dorvane;

namespace {

// The window of a fresh session in `locale`, shown and active, with one small calendar.
struct Window : test::WindowFixture {
    explicit Window(const QString& locale, DorvaneAppDelegate::WebAddresses addresses = {}) {
        QLocale::setDefault(QLocale(locale));
        start({writeMeetingCalendar()}, std::move(addresses));
        showActive();
    }
    ~Window() { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); }
    QDateTimeEdit* field(const QString& name) {
        return find<QDateTimeEdit>(name == u"start" ? "startDateEdit" : "endDateEdit");
    }
};

}  // namespace

class WindowKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clock::pinNow(test::at("2024-01-31T09:00:00Z")); }
    void cleanup() { clock::pinNow(std::nullopt); }

    // What is typed in a date field is the date it gets, whatever month it showed before, and
    // nothing of it reaches the other field.
    void typedDateIsExactlyThatDate_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        const QDate april(2027, 4, 1);
        QTest::newRow("British, with its separator")
            << "en_GB"
            << "start" << QDate(2026, 12, 1) << "01/03/2027" << QDate(2027, 3, 1);
        QTest::newRow("German, with its separator")
            << "de_DE"
            << "start" << QDate(2026, 12, 1) << "01.03.2027" << QDate(2027, 3, 1);
        QTest::newRow("American, month first without zeros")
            << "en_US"
            << "start" << QDate(2026, 12, 1) << "3/1/2027" << QDate(2027, 3, 1);
        QTest::newRow("31st typed in digits while April is shown")
            << "en_GB"
            << "end" << april << "31122027" << QDate(2027, 12, 31);
        QTest::newRow("31st typed with separators while April is shown")
            << "en_GB"
            << "end" << april << "31/12/2027" << QDate(2027, 12, 31);
        QTest::newRow("29 February of a leap year while April is shown")
            << "de_DE"
            << "end" << april << "29.02.2028" << QDate(2028, 2, 29);
        QTest::newRow("a day the month does not have leaves the date")
            << "en_GB"
            << "end" << april << "31/04/2027" << april;
    }
    void typedDateIsExactlyThatDate() {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QDate, shown);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        Window w(locale);
        QDateTimeEdit* edit = w.field(field);
        QDateTimeEdit* other = w.field(field == u"start" ? QStringLiteral("end") : "start");
        edit->setDate(shown);
        const QDate otherBefore = other->date();
        edit->setFocus(Qt::ShortcutFocusReason);
        QTest::keyClicks(edit, typed);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->date(), expected);
        // The end date follows a new start date; a new end date leaves the start as it was.
        if (field == u"end") QCOMPARE(other->date(), otherBefore);
        if (field == u"start") QCOMPARE(other->date(), expected.addMonths(3));
    }

    // Alt+S reaches the start date, where a date typed with separators stays.
    void altSThenATypedDate() {
        Window w(QStringLiteral("en_GB"));
        QTest::keyClick(&w.session->window(), Qt::Key_S, Qt::AltModifier);
        QDateTimeEdit* start = w.field(QStringLiteral("start"));
        QCOMPARE(QApplication::focusWidget(), start);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01/03/2027"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(start->date(), QDate(2027, 3, 1));
        QCOMPARE(w.field(QStringLiteral("end"))->date(), QDate(2027, 6, 1));
    }

    // Each Alt+letter reaches one control or menu, so a keyboard user never lands on another.
    void eachMnemonicHasOneOwner() {
        // With its web commands, so that the Help menu shows.
        const QString page = QStringLiteral("https://example.org/");
        Window w(QStringLiteral("en_GB"), {page, page, page});
        const QStringList clashes = test::sharedMnemonics(w.session->window());
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));
    }
};

QTEST_MAIN(WindowKeyboardTest)
#include "WindowKeyboardTest.moc"
