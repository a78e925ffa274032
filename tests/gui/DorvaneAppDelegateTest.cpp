// The application delegate on the real main window, offscreen: start sequence, date range,
// weekdays, status lines, Go with its alert and review window, and the quit sequence.
#include <sys/inotify.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <memory>

#include "app/ProgramIdentity.h"
#include "app/gui/DorvaneAppDelegate.h"
#include "app/gui/DorvaneSession.h"
#include "app/gui/GentleReviewerController.h"
#include "app/gui/QuitOnSignals.h"
#include "app/gui/SettingsProblemReporter.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/DateField.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/IsoDateTime.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "preferences/PreferencesController.h"
#include "qtbridge/QtConversions.h"
#include "support/TestSupport.h"

using namespace dorvane;

// Drives the whole application through its real widgets and checks what ends up in the settings,
// the labels, the clipboard and the posted notifications. Most tests build a Window, which writes
// two calendar files, stores the given settings, begins recording notifications and then starts a
// session. They then click or trigger widgets by object name and compare results. The clock is
// pinned around each test, so dates derived from now are fixed. The settings store is shared
// between test and application, so values stored before the start act as left by an earlier run,
// and a second store on the same file shows what the next run would read.
Q_DECLARE_METATYPE(dorvane::IntegerList)

namespace {

// Dates are compared as text so that a failed QCOMPARE prints something readable. A missing date
// becomes "none", which no formatted date equals, so an unset key fails the comparison instead of
// throwing.
QString iso(std::optional<TimePoint> moment) {
    return moment ? QString::fromStdString(formatIsoDateTime(*moment)) : QStringLiteral("none");
}

// Two calendars, "work" and "home", each with an event in February 2024.
std::vector<std::filesystem::path> writeCalendars(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // The loop variable is a std::string, not a const char*, so that name + ".ics" and name + "
    // meeting" concatenate. The event of the first file is thus called "work meeting", the text
    // the clipboard test looks for.
    for (const std::string name : {"work", "home"}) {
        files.push_back(folder / (name + ".ics"));
        test::writeFile(
            files.back(),
            test::calendarText(
                test::eventText("1", "DTSTART:20240205T080000Z\r\nDTEND:20240205T090000Z\r\n",
                                name + " meeting"),
                name));
    }
    return files;
}

// A fresh settings file, notification centre and main window reading two small calendars;
// records the notifications the window's controllers post, with the EndDate each post saw.
struct Window : test::WindowFixture {
    // posted and endDatesSeen grow together: entry i of both belongs to the same notification.
    // Only the two names observed in the constructor are recorded, so an empty list says nothing
    // about other notifications.
    std::vector<std::string> posted;
    std::vector<TimePoint> endDatesSeen;

    // The order matters here. Settings are stored before start() so that the start sequence reads
    // them, and the observers are added before it too, so that a notification posted during the
    // start is recorded and the tests that expect none can fail.
    explicit Window(const std::map<std::string, SettingValue>& stored = {},
                    DorvaneAppDelegate::WebAddresses addresses = {}) {
        const std::vector<std::filesystem::path> sources = writeCalendars(folder.path());
        store(stored);
        for (const char* name : {notifications::ProcessEvents, notifications::OutputToPasteboard}) {
            // The observers capture this, so the Window has to stay where it was built for as long
            // as notifications can arrive. The name is captured as a pointer, which is fine for
            // constants that live as long as the program.
            nc.addObserver(name, [this, name](const auto&) {
                posted.push_back(name);
                // value() throws if no EndDate is stored yet, so the start sequence must have set
                // one before either notification goes out.
                endDatesSeen.push_back(settings.dateForKey(keys::EndDate).value());
            });
        }
        start(sources, std::move(addresses));
    }

    // Ticks the calendars of these titles in the calendar table and unticks the others.
    void chooseCalendars(const TextList& titles) {
        // Selecting a row toggles its box, so only rows whose state differs from the wanted one
        // are touched. With "work" already ticked, asking for work and home selects just the home
        // row. An empty list unticks everything, and a title that is not in the table is silently
        // ignored.
        DRVTableViewController& tables = session->tables();
        for (std::size_t row = 0; row < tables.calendarArray().size(); ++row) {
            const DRVCalendar& calendar = tables.calendarArray()[row];
            const bool wanted =
                std::find(titles.begin(), titles.end(), calendar.title()) != titles.end();
            if (wanted != (calendar.box() == 1))
                tables.calendarTableSelected(static_cast<int>(row));
        }
    }
    QString goStatus() { return find<QLabel>("goStatusLabel")->text(); }
    qint64 integer(const char* key) { return settings.integerForKey(key); }
    QString date(const char* key) { return iso(settings.dateForKey(key)); }
};

}  // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the slot of the same name. init() and cleanup() run around each row, not just around each
// function.
class DorvaneAppDelegateTest : public QObject {
    Q_OBJECT

private slots:
    // 09:00 UTC is 10:00 in Berlin in winter, which is the wall-clock time the tests expect. The
    // last day of January in a leap year also makes month arithmetic visible, as most later months
    // are shorter or end on another day.
    void init() { clock::pinNow(test::at("2024-01-31T09:00:00Z")); }
    // Qt Test calls this after a failed check as well, so a pinned clock does not leak into the
    // next test.
    void cleanup() { clock::pinNow(std::nullopt); }

    void startSetsTheRangeFromNowAndFetchesNothing() {
        // Output type 1 belongs to the HTML button, so the checked radio button below shows that
        // the stored choice was read and not a default.
        Window w({{keys::OutputType, std::int64_t{1}}});
        const TimePoint now = test::at("2024-01-31T09:00:00Z");
        QCOMPARE(w.date(keys::StartDate), iso(now));
        QCOMPARE(w.find<QDateTimeEdit>("startDateEdit")->dateTime(), qt::toQDateTime(now));
        // 31 January + 3 months is the last day of April, at the same wall-clock time.
        QCOMPARE(w.find<QDateTimeEdit>("endDateEdit")->dateTime(),
                 qt::toQDateTime(test::local(2024, 4, 30, 10, 0)));
        // The months are added on the wall clock, not as a fixed length of time. The start is
        // 10:00 at UTC+1, or 09:00 UTC, while 30 April falls in summer time, so 10:00 there is
        // 08:00 UTC.
        QCOMPARE(w.date(keys::EndDate), iso(test::local(2024, 4, 30, 10, 0)));
        QVERIFY(w.find<QRadioButton>("htmlRadioButton")->isChecked());
        QCOMPARE(w.find<QLabel>("intervalLabel")->text(),
                 QStringLiteral("Default interval is set to 3 months"));
        QCOMPARE(w.goStatus(), QStringLiteral("When you have chosen some calendars, the Go "
                                              "button will be activated."));
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
        QCOMPARE(w.find<QTabWidget>("tabWidget")->currentIndex(), 0);
        QVERIFY(w.posted.empty());
    }

    void outputTypeWithoutAButtonLeavesTheGroupAlone() {
        // No radio button stands for 7, so none may be checked after the start. The click that
        // follows shows that the group still works from that state and stores its own value, 2 for
        // rich text.
        Window w({{keys::OutputType, std::int64_t{7}}});
        for (const char* name : {"plainTextRadioButton", "htmlRadioButton", "richTextRadioButton",
                                 "markdownRadioButton"}) {
            QVERIFY(!w.find<QRadioButton>(name)->isChecked());
        }
        w.find<QRadioButton>("richTextRadioButton")->click();
        QCOMPARE(w.integer(keys::OutputType), qint64{2});
    }

    void startDateMovesTheEndDate_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("months");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("31 Jan + 3 gives 30 Apr")
            << qt::toQDateTime(test::local(2025, 1, 31, 14, 25)) << qint64{3}
            << qt::toQDateTime(test::local(2025, 4, 30, 14, 25));
        QTest::newRow("31 Jan + 1 in a leap year gives 29 Feb")
            << qt::toQDateTime(test::local(2024, 1, 31, 8, 0)) << qint64{1}
            << qt::toQDateTime(test::local(2024, 2, 29, 8, 0));
        // Clocks in Berlin go forward on 30 March 2025. Noon on 15 March is 11:00 UTC and noon on
        // 15 April is 10:00 UTC, so adding a fixed number of hours would end at 13:00 instead.
        QTest::newRow("across the change to summer time keeps the hour")
            << qt::toQDateTime(test::local(2025, 3, 15, 12, 0)) << qint64{1}
            << qt::toQDateTime(test::local(2025, 4, 15, 12, 0));
        QTest::newRow("interval 0 ends at the start")
            << qt::toQDateTime(test::local(2025, 6, 1, 9, 0)) << qint64{0}
            << qt::toQDateTime(test::local(2025, 6, 1, 9, 0));
    }
    void startDateMovesTheEndDate() {
        QFETCH(QDateTime, start);
        QFETCH(qint64, months);
        QFETCH(QDateTime, end);
        Window w({{keys::EndDateInterval, std::int64_t{months}}});
        // Each row's start differs from the pinned 31 January 2024 10:00 already in the field.
        // That is needed because setDateTime() emits no change signal when the value stays the
        // same, and nothing would then be stored.
        w.find<QDateTimeEdit>("startDateEdit")->setDateTime(start);
        QCOMPARE(w.date(keys::StartDate), iso(qt::toTimePoint(start)));
        QCOMPARE(w.find<QDateTimeEdit>("endDateEdit")->dateTime(), end);
        QCOMPARE(w.date(keys::EndDate), iso(qt::toTimePoint(end)));
        QVERIFY2(w.posted.empty(), "no calendar chosen: nothing to process");
    }

    void newEndDateIsStoredBeforeProcessing() {
        Window w;
        const QDateTime end = qt::toQDateTime(test::local(2024, 3, 3, 18, 0));
        w.find<QDateTimeEdit>("endDateEdit")->setDateTime(end);
        // Unlike a new start date, a new end date posts ProcessEvents even though no calendar is
        // chosen. Exactly one post is expected.
        QCOMPARE(w.posted, std::vector<std::string>{notifications::ProcessEvents});
        // This is the EndDate the observer read while the notification was being delivered. Were
        // the date stored after the post, listeners would process events with the old range and
        // this would show 30 April.
        QCOMPARE(iso(w.endDatesSeen.front()), iso(qt::toTimePoint(end)));
    }

    void intervalChangeIsTakenUpWhenPreferencesClose() {
        Window w;
        w.settings.setInteger(12, keys::EndDateInterval);
        // The notification is posted by hand, without a preferences window, so this covers only
        // the response to it. The test of the preferences command goes through the real window.
        w.nc.postNotificationName(notifications::PreferencePaneClosed, &w);
        QCOMPARE(w.find<QLabel>("intervalLabel")->text(),
                 QStringLiteral("Default interval is set to 12 months"));
        // The new end is counted from the start date, 31 January 2024 10:00, plus 12 months. It is
        // not added to the earlier end of 30 April.
        QCOMPARE(w.date(keys::EndDate), iso(test::local(2025, 1, 31, 10, 0)));
        QVERIFY(w.posted.empty());
    }

    void weekdayTagsFollowTheLocalesFirstDay_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("firstBox");
        QTest::addColumn<int>("sundayTag");
        QTest::addColumn<int>("mondayTag");
        // A tag is the day's position in the locale's week, counted from 1. With Monday first,
        // Sunday is 7; with Sunday first, Sunday is 1 and Monday moves to 2.
        QTest::newRow("week from Monday") << "en_GB"
                                          << "mondayCheckBox" << 7 << 1;
        QTest::newRow("week from Sunday") << "en_US"
                                          << "sundayCheckBox" << 1 << 2;
    }
    void weekdayTagsFollowTheLocalesFirstDay() {
        QFETCH(QString, locale);
        QFETCH(QString, firstBox);
        QFETCH(int, sundayTag);
        QFETCH(int, mondayTag);
        pinLocaleAndZone(locale.toStdString() + ".UTF-8", "Europe/Berlin");
        Window w;
        // The usual locale is put back as soon as the window is built and before any check.
        // QCOMPARE returns from the function on failure, so restoring it at the end could leave
        // en_US in force for later tests.
        pinLocaleAndZone("en_GB.UTF-8", "Europe/Berlin");
        QCOMPARE(w.find<QCheckBox>("sundayCheckBox")->property("tag").toInt(), sundayTag);
        QCOMPARE(w.find<QCheckBox>("mondayCheckBox")->property("tag").toInt(), mondayTag);
        // The boxes share one layout, and its first item must be the locale's first day, so the
        // order on screen agrees with the tags.
        auto* row = w.find<QCheckBox>("sundayCheckBox")->parentWidget()->layout();
        QCOMPARE(row->itemAt(0)->widget()->objectName(), firstBox);
        QCOMPARE(w.integer(keys::localeSundaySubtractor), qint64{0});
    }

    // Days kept from a run whose week started on Sunday (Friday unticked: mask without 6),
    // read under en_GB, whose week starts on Monday (Friday is day 5 there).
    void weekdayMaskKeepsItsDaysWhenTheWeekStartsOnAnotherDay() {
        // Counted from Sunday, the stored mask means Sunday to Thursday plus Saturday. Counted
        // from Monday, Sunday becomes 7, Monday to Thursday become 1 to 4 and Saturday becomes 6,
        // which gives 1, 2, 3, 4, 6, 7. Taking the old numbers unchanged would switch off Saturday
        // instead of Friday.
        Window w({{keys::resetWeekdaysOnQuit, std::int64_t{0}},
                  {keys::FriState, std::int64_t{0}},
                  {keys::weekdayMasterArray, IntegerList{1, 2, 3, 4, 5, 7}}});
        QVERIFY(!w.find<QCheckBox>("fridayCheckBox")->isChecked());
        IntegerList mask = w.settings.integerArrayForKey(keys::weekdayMasterArray);
        // Only the set of days matters here, so the mask is sorted before comparing. Its order is
        // not fixed: a day ticked again goes to the end, as the next test shows.
        std::sort(mask.begin(), mask.end());
        QCOMPARE(mask, (IntegerList{1, 2, 3, 4, 6, 7}));
    }

    void weekdayBoxesToggleTheMask() {
        Window w;  // en_GB: Tuesday is day 2 of the week
        QCheckBox* tuesday = w.find<QCheckBox>("tuesdayCheckBox");
        QVERIFY(tuesday->isChecked());
        tuesday->click();
        QCOMPARE(w.settings.integerArrayForKey(keys::weekdayMasterArray),
                 (IntegerList{1, 3, 4, 5, 6, 7}));
        QCOMPARE(w.integer(keys::TueState), qint64{0});
        QVERIFY2(w.posted.empty(), "no calendar chosen: nothing to process");

        w.chooseCalendars({"work"});
        tuesday->click();
        // Unticking removed 2 from its place and ticking appends it, so it now stands last. Code
        // reading the mask must not expect ascending order.
        QCOMPARE(w.settings.integerArrayForKey(keys::weekdayMasterArray),
                 (IntegerList{1, 3, 4, 5, 6, 7, 2}));
        QCOMPARE(w.integer(keys::TueState), qint64{1});
        // A single post also shows that choosing the calendar did not post ProcessEvents or
        // OutputToPasteboard itself; the one entry comes from the weekday click.
        QCOMPARE(w.posted, std::vector<std::string>{notifications::ProcessEvents});
    }

    void untickingEveryDayEmptiesTheMask() {
        Window w;
        w.chooseCalendars({"work"});
        for (const char* name :
             {"sundayCheckBox", "mondayCheckBox", "tuesdayCheckBox", "wednesdayCheckBox",
              "thursdayCheckBox", "fridayCheckBox", "saturdayCheckBox"}) {
            w.find<QCheckBox>(name)->click();
        }
        QVERIFY(w.settings.integerArrayForKey(keys::weekdayMasterArray).empty());
        // One post for each of the seven clicks, including the last one, which leaves no day at
        // all. An empty mask is still processed, so that the list can become empty.
        QCOMPARE(w.posted.size(), size_t{7});
    }

    void weekdayBoxesShowTheStoredStates() {
        Window w({{keys::FriState, std::int64_t{0}}});
        QVERIFY(!w.find<QCheckBox>("fridayCheckBox")->isChecked());
        QVERIFY(w.find<QCheckBox>("saturdayCheckBox")->isChecked());
    }

    void statusLinesFollowTheCalendarChoiceAndGo() {
        Window w;
        QLabel* status = w.find<QLabel>("goStatusLabel");
        // The normal colour is read from the label rather than written down here, so the later
        // comparison checks that the style returns to what it was at the start.
        const QColor brown = status->palette().color(QPalette::WindowText);
        QCOMPARE(status->frameShape(), QFrame::NoFrame);
        QVERIFY(!status->autoFillBackground());

        w.chooseCalendars({"work"});
        QVERIFY(w.find<QPushButton>("goButton")->isEnabled());
        QCOMPARE(w.goStatus(), QStringLiteral("Click the Go button to fill your Clipboard with "
                                              "the Event Information currently in the Event "
                                              "Window:"));
        w.find<QPushButton>("goButton")->click();
        w.settle();  // the confirmation comes once the list is on the clipboard
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(status->frameShape(), QFrame::Box);
        QVERIFY(status->autoFillBackground());
        QCOMPARE(status->font().pointSize(), 14);

        // Ticking a calendar after Go brings back the plain status style.
        w.chooseCalendars({"work", "home"});
        QCOMPARE(status->palette().color(QPalette::WindowText), brown);
        QCOMPARE(status->frameShape(), QFrame::NoFrame);
        QVERIFY(!status->autoFillBackground());
        QCOMPARE(status->font().pointSize(), 12);

        // Unticking the last calendar has to disable Go again, even after a successful Go.
        w.chooseCalendars({});
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
    }

    void goFillsTheClipboardAndConfirms_data() {
        QTest::addColumn<qint64>("outputType");
        QTest::addColumn<QString>("confirmation");
        const QString plain = QStringLiteral(
            "\nYour Event Information is now in the clipboard as plain text.  Paste it freely.");
        const QString html = QStringLiteral(
            "\nYour Event Information is now in the clipboard as HTML formatted text.  Put in on "
            "the web.");
        const QString rich = QStringLiteral(
            "\nYour Event Information is now in the clipboard as Rich Text.  Paste it into a "
            "document that can handle it.");
        QTest::newRow("plain text") << qint64{0} << plain;
        QTest::newRow("HTML") << qint64{1} << html;
        QTest::newRow("rich text") << qint64{2} << rich;
        // An unknown value is treated as rich text when copying, although no radio button is
        // checked for it at the start.
        QTest::newRow("any other value is rich text") << qint64{7} << rich;
    }
    void goFillsTheClipboardAndConfirms() {
        QFETCH(qint64, outputType);
        QFETCH(QString, confirmation);
        Window w({{keys::OutputType, std::int64_t{outputType}}});
        w.chooseCalendars({"work"});
        // The clipboard belongs to the application, not to the Window, so text from an earlier row
        // would still be there and could satisfy the check below.
        QGuiApplication::clipboard()->clear();
        // Go while the list is still being made: the copy is made once it is shown.
        w.find<QAction>("goAction")->trigger();
        // The copy and its confirmation happen later than the trigger, so the event loop has to
        // run before the clipboard and the status line are read.
        w.settle();
        QVERIFY(QGuiApplication::clipboard()->text().contains(u"work meeting"));
        QCOMPARE(w.goStatus(), confirmation);
        QCOMPARE(w.integer(keys::goCount), qint64{1});
    }

    void goWithoutACalendarAlerts() {
        // With 4 stored, one more counted Go would reach 5 and open the review window. The
        // unchanged count and the missing review controller below therefore both show that this Go
        // was not counted.
        Window w({{keys::goCount, std::int64_t{4}}});
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
        // The button is disabled without a calendar, but the menu action still responds, and this
        // is the way a user can reach the alert.
        w.find<QAction>("goAction")->trigger();
        auto* alert = w.find<QMessageBox>("alertMessageBox");
        QCOMPARE(alert->text(), QStringLiteral("Try Again."));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("You have not selected any calendar(s) from which to process "
                                "Events."));
        QCOMPARE(alert->icon(), QMessageBox::Information);
        // The alert is modal to its window yet does not block the caller: trigger() has already
        // returned while the box is open. A box run with exec() would hang the test here.
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->buttons().size(), qsizetype{1});
        QCOMPARE(alert->buttons().front()->text(), QStringLiteral("OK"));
        QVERIFY(w.posted.empty());
        QCOMPARE(w.integer(keys::goCount), qint64{4});
        QVERIFY2(!w.delegate().gentle(), "an alert-only Go does not count");
        alert->buttons().front()->click();
        QVERIFY(!alert->isVisible());
    }

    void reviewWindowOpensOnTheFifthGoOnly() {
        Window w({{keys::goCount, std::int64_t{2}}});
        w.chooseCalendars({"work"});
        // The stored count is 2, so the clicks below are numbers 3 to 6. They need no settling
        // between them, because the count and the review window are handled within the click
        // itself.
        QPushButton* go = w.find<QPushButton>("goButton");
        go->click();  // 3
        go->click();  // 4
        QVERIFY(!w.delegate().gentle());
        go->click();  // 5
        GentleReviewerController* gentle = w.delegate().gentle();
        QVERIFY(gentle);
        QVERIFY(gentle->gentleWindow()->isVisible());
        QCOMPARE(test::child<QLabel>(*gentle->gentleWindow(), "gentleMessageLabel")->text(),
                 GentleReviewerController::message());
        test::child<QPushButton>(*gentle->gentleWindow(), "noThanksButton")->click();
        QVERIFY(!gentle->gentleWindow()->isVisible());
        go->click();  // 6
        // The controller is kept after its window closes, so the sixth Go finds the same object
        // and leaves its window hidden. The window is tied to the count of exactly 5, not to 5 or
        // more.
        QCOMPARE(w.delegate().gentle(), gentle);
        QVERIFY(!gentle->gentleWindow()->isVisible());
        QCOMPARE(w.integer(keys::goCount), qint64{6});
    }

    void reviewWindowClosesWithItsCloseButton() {
        GentleReviewerController gentle;
        gentle.showWindow();
        QVERIFY(gentle.gentleWindow()->isVisible());
        QVERIFY(gentle.gentleWindow()->close());
        QVERIFY(!gentle.gentleWindow()->isVisible());
    }

    void reviewWindowOpensTheSoftwareCentreOrProjectPage_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opened");
        QTest::newRow("software centre") << "softwareCentreButton"
                                         << "appstream:" + QString::fromStdString(applicationId());
        QTest::newRow("project page")
            << "projectPageButton" << QString::fromStdString(projectPageUrl());
        QTest::newRow("no thanks") << "noThanksButton" << QString();
    }
    void reviewWindowOpensTheSoftwareCentreOrProjectPage() {
        QFETCH(QString, button);
        QFETCH(QString, opened);
        QStringList urls;
        // The opener is replaced by one that records the address, so no outside program is
        // launched. Returning true reports that the page was opened, which lets the window close.
        GentleReviewerController gentle(nullptr, [&urls](const QUrl& url) {
            urls << url.toString();
            return true;
        });
        gentle.showWindow();
        // The stem matches "purchase" as well as "purchasing".
        QVERIFY(!GentleReviewerController::message().contains(QStringLiteral("purchas")));
        test::child<QPushButton>(*gentle.gentleWindow(), qPrintable(button))->click();
        // An empty expected address stands for no call at all, so "no thanks" must close the
        // window without opening anything.
        QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
        QVERIFY(!gentle.gentleWindow()->isVisible());
    }

    // On a desktop where nothing opens the software centre's addresses, the window stays and
    // says so rather than closing as if it had opened the page.
    void reviewWindowSaysWhenNothingOpensTheSoftwareCentre() {
        // Desktop entries and their associations are looked up in the folders these variables
        // name. Pointing both at an empty folder leaves no handler for the software centre's
        // address. The folder is declared first, so it is destroyed after the two variables that
        // refer to it.
        test::TemporaryFolder empty;
        const test::ScopedEnvironment data("XDG_DATA_DIRS", empty.path().string());
        const test::ScopedEnvironment config("XDG_CONFIG_DIRS", empty.path().string());
        // No opener is passed in, so the default one runs and really fails, which is the case
        // being tested.
        GentleReviewerController gentle;
        gentle.showWindow();
        auto* note = test::child<QLabel>(*gentle.gentleWindow(), "openFailedLabel");
        QVERIFY(!note->isVisible());
        test::child<QPushButton>(*gentle.gentleWindow(), "softwareCentreButton")->click();
        QVERIFY(gentle.gentleWindow()->isVisible());
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().startsWith("No software centre on this computer"),
                 qPrintable(note->text()));
    }

    void quitSequence_data() {
        QTest::addColumn<qint64>("reset");
        // The mask travels through the data table inside a QVariant, which is why IntegerList is
        // declared as a metatype at the top.
        QTest::addColumn<IntegerList>("mask");
        QTest::addColumn<qint64>("mondayState");
        QTest::newRow("reset on quit")
            << qint64{1} << IntegerList{1, 2, 3, 4, 5, 6, 7} << qint64{1};
        QTest::newRow("keep on quit") << qint64{0} << IntegerList{2, 3, 4, 5, 6, 7} << qint64{0};
    }
    void quitSequence() {
        QFETCH(qint64, reset);
        QFETCH(IntegerList, mask);
        QFETCH(qint64, mondayState);
        Window w({{keys::resetWeekdaysOnQuit, std::int64_t{reset}},
                  {keys::CurrentLocations, TextList{"Office"}}});
        w.chooseCalendars({"work"});
        // Monday is day 1 under en_GB, so unticking it leaves 2 to 7 in the mask and 0 in
        // MonState. A quit with the reset on must restore both; with it off, both must survive.
        w.find<QCheckBox>("mondayCheckBox")->click();
        w.find<QAction>("quitAction")->trigger();
        QVERIFY(w.settings.stringArrayForKey(keys::CurrentCalendars).empty());
        QVERIFY(w.settings.stringArrayForKey(keys::CurrentLocations).empty());
        QCOMPARE(w.settings.integerArrayForKey(keys::weekdayMasterArray), mask);
        QCOMPARE(w.integer(keys::MonState), mondayState);

        // The next run starts from what the quit left.
        SettingsStore reread(w.settings.file());
        QCOMPARE(reread.integerArrayForKey(keys::weekdayMasterArray), mask);
        QCOMPARE(qint64{reread.integerForKey(keys::MonState)}, mondayState);
    }

    void preferencesCommandShowsOneWindowWhoseCloseMovesTheEndDate() {
        Window w;
        auto* command = w.find<QAction>("preferencesAction");
        QVERIFY(command->isEnabled());
        command->trigger();
        PreferencesController* preferences = w.delegate().prefController();
        QVERIFY(preferences);
        QWidget* window = preferences->window();
        QVERIFY(window && window->isVisible());
        test::child<QSpinBox>(*window, "monthIntervalSpinBox")->setValue(12);
        window->close();
        QCOMPARE(w.find<QLabel>("intervalLabel")->text(),
                 QStringLiteral("Default interval is set to 12 months"));
        QCOMPARE(w.date(keys::EndDate), iso(test::local(2025, 1, 31, 10, 0)));
        QVERIFY(w.posted.empty());

        // The command reuses the controller and the window after a close. Comparing both pointers
        // shows that no second preferences window is made.
        command->trigger();
        QCOMPARE(w.delegate().prefController(), preferences);
        QCOMPARE(preferences->window(), window);
        QVERIFY(window->isVisible());
    }

    void webCommandsWithoutAnAddressAreHidden() {
        Window bare;
        QVERIFY(!bare.find<QAction>("desktopAppsAction")->isVisible());
        QVERIFY(!bare.find<QMenu>("helpMenu")->menuAction()->isVisible());

        // One address is enough to make the Help menu visible, while the commands whose addresses
        // are empty stay hidden one by one.
        Window some({}, {QStringLiteral("https://example.org/desktop"), QString(), QString()});
        QVERIFY(some.find<QAction>("desktopAppsAction")->isVisible());
        QVERIFY(!some.find<QAction>("phoneAppsAction")->isVisible());
        QVERIFY(!some.find<QAction>("phoneAppStoreAction")->isVisible());
        QVERIFY(some.find<QMenu>("helpMenu")->menuAction()->isVisible());
    }

    // A run that ended without its quit sequence left a calendar choice behind; the next start
    // shows none ticked, so Go and its status line say so too.
    void startDerivesGoFromWhatIsTicked() {
        // The path names a calendar that is not among the two sources, so nothing can be ticked
        // for it. The start clears the stored choice rather than enabling Go for it.
        Window w({{keys::CurrentCalendars, TextList{"/gone/work.ics"}}});
        QVERIFY(w.settings.stringArrayForKey(keys::CurrentCalendars).empty());
        QVERIFY(!w.find<QPushButton>("goButton")->isEnabled());
        QCOMPARE(w.goStatus(), QStringLiteral("When you have chosen some calendars, the Go "
                                              "button will be activated."));
    }

    // Logging out ends the application with a signal; the quit sequence still runs, and the
    // next run reads what it wrote.
    void quitSequenceRunsOnSignals_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int{SIGTERM};
        QTest::newRow("SIGHUP") << int{SIGHUP};
        QTest::newRow("SIGINT") << int{SIGINT};
    }
    void quitSequenceRunsOnSignals() {
        QFETCH(int, signal);
        Window w;
        w.chooseCalendars({"work"});
        w.find<QCheckBox>("mondayCheckBox")->click();
        // The handler has to be in place before the signal is sent, because the default action of
        // these three signals would end the test process. It is declared after the window so that
        // it is destroyed first, as its callback refers to the window.
        const QuitOnSignals quitOnSignals([&w] { w.delegate().quit(nullptr); });
        QVERIFY(::kill(::getpid(), signal) == 0);
        // The macro keeps processing events while it waits, which gives the callback a chance to
        // run after the signal. A plain check here could look too early.
        QTRY_VERIFY(w.settings.stringArrayForKey(keys::CurrentCalendars).empty());
        SettingsStore next(w.settings.file());
        QVERIFY(next.stringArrayForKey(keys::CurrentCalendars).empty());
        QCOMPARE(next.integerArrayForKey(keys::weekdayMasterArray),
                 (IntegerList{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(next.integerForKey(keys::MonState), std::int64_t{1});
    }

    // Every write reaches the disk before it returns; the quit sequence writes once.
    void quitSequenceWritesTheSettingsOnce() {
        Window w;
        w.chooseCalendars({"work"});
        // These clicks write settings of their own, so they are made before the watch is set up
        // and stay out of the count.
        for (const char* name : {"mondayCheckBox", "fridayCheckBox"})
            w.find<QCheckBox>(name)->click();
        // The descriptor is non-blocking so that the reading loop ends once the queue is empty:
        // read() then returns -1 instead of waiting for another event.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The folder is watched, not the file, because a write shows up as a new file being
        // renamed to settings.json. Each such replacement gives one IN_MOVED_TO event under the
        // final name.
        QVERIFY(::inotify_add_watch(watch, w.folder.path().c_str(), IN_MOVED_TO) >= 0);
        w.find<QAction>("quitAction")->trigger();
        int replaced = 0;
        // The buffer is read through inotify_event pointers, so it needs that type's alignment,
        // which a plain char array does not promise.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // A len of 0 means that no name follows the event. The name is padded with null
                // bytes, and building the string_view from a pointer stops at the first one, so
                // the padding does not disturb the comparison.
                if (event->len > 0 && std::string_view(event->name) == "settings.json") ++replaced;
                // Events vary in size: a header of 16 bytes followed by len bytes of name.
                // "settings.json" with its terminator takes 14 bytes, padded to 16, so the next
                // event starts 32 bytes further on.
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        QCOMPARE(replaced, 1);
        SettingsStore next(w.settings.file());
        QCOMPARE(next.integerForKey(keys::FriState), std::int64_t{1});
        QVERIFY(next.stringArrayForKey(keys::CurrentCalendars).empty());
    }

    // Tab walks every control of the window once, in reading order, and comes back.
    void tabWalksTheWholeWindow() {
        Window w;
        // Go must be enabled to accept the focus. Without a chosen calendar the walk would skip it
        // and the list below would be one control short.
        w.chooseCalendars({"work"});
        MainWindow& window = w.session->window();
        window.show();
        window.activateWindow();
        // Key presses move the focus only in an active window, and focusWidget() would otherwise
        // be null.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        w.find<QDateTimeEdit>("startDateEdit")->setFocus();
        QStringList walked;
        // The list below has 16 controls, so 21 steps cover one full round and the first five
        // controls again, which proves that the walk closes into a loop.
        for (int step = 0; step < 21; ++step) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            walked << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        const QStringList once{
            "startDateEdit",     "endDateEdit",         "mondayCheckBox",       "tuesdayCheckBox",
            "wednesdayCheckBox", "thursdayCheckBox",    "fridayCheckBox",       "saturdayCheckBox",
            "sundayCheckBox",    "qt_tabwidget_tabbar", "calendarTable",        "refreshButton",
            "searchLineEdit",    "outputTextEdit",      "plainTextRadioButton", "goButton"};
        // The radio buttons count as one stop: only the checked one, plain text here, is reached
        // with Tab.
        QCOMPARE(walked.mid(0, once.size()), once);
        QCOMPARE(walked.mid(once.size(), 5), once.mid(0, 5));
        // Shift+Tab walks back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // After 21 Tabs the focus is on entry 21 - 16 = 5, the Thursday box. One step back is
        // entry 4, the Wednesday box.
        QCOMPARE(QApplication::focusWidget()->objectName(), once.at(4));
    }

    void dateFieldsShowTheDateWithAFourDigitYear_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::newRow("British") << "en_GB"
                                 << "dd/MM/yyyy";
        QTest::newRow("American two-digit year") << "en_US"
                                                 << "M/d/yyyy";
        QTest::newRow("German two-digit year") << "de_DE"
                                               << "dd.MM.yyyy";
    }
    void dateFieldsShowTheDateWithAFourDigitYear() {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QCOMPARE(DateField::displayFormatFor(QLocale(locale)), format);
    }

    // A typed date takes effect when the field loses focus, as on Enter: the start date is
    // stored and the end date follows.
    void typedStartDateTakesEffectOnFocusLoss() {
        Window w;
        MainWindow& window = w.session->window();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* start = w.find<QDateTimeEdit>("startDateEdit");
        QCOMPARE(start->text(), QStringLiteral("31/01/2024"));
        start->setFocus();
        start->setSelectedSection(QDateTimeEdit::DaySection);
        // A full day moves on to the month by itself.
        QTest::keyClicks(start, QStringLiteral("0502"));
        QCOMPARE(start->text(), QStringLiteral("05/02/2024"));
        // While the text is being typed the stored date stays as it was. Storing at every key
        // would move the end date through half-typed dates.
        QCOMPARE(w.date(keys::StartDate), iso(test::at("2024-01-31T09:00:00Z")));
        QTest::keyClick(start, Qt::Key_Tab);
        QVERIFY(!start->hasFocus());
        // Only the date was typed, so the time of day stays at the 10:00 set at the start. The end
        // date then follows three months later, on 5 May.
        QCOMPARE(w.date(keys::StartDate), iso(test::local(2024, 2, 5, 10, 0)));
        QCOMPARE(w.find<QDateTimeEdit>("endDateEdit")->date(), QDate(2024, 5, 5));
    }

    void intervalLineTakesThePluralForm_data() {
        QTest::addColumn<qint64>("months");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << qint64{1} << "Default interval is set to 1 month";
        QTest::newRow("three") << qint64{3} << "Default interval is set to 3 months";
        // Zero takes the plural, so the singular is for exactly 1.
        QTest::newRow("none") << qint64{0} << "Default interval is set to 0 months";
    }
    void intervalLineTakesThePluralForm() {
        QFETCH(qint64, months);
        QFETCH(QString, line);
        Window w({{keys::EndDateInterval, std::int64_t{months}}});
        QCOMPARE(w.find<QLabel>("intervalLabel")->text(), line);
    }

    // The interval line keeps its blue on a light window and takes a light blue on a dark one.
    void intervalLineIsReadableOnLightAndDarkWindows_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("line");
        QTest::newRow("light") << QColor(240, 240, 240) << QColor(0, 0, 255);
        QTest::newRow("dark") << QColor(30, 30, 30) << QColor(120, 170, 255);
    }
    void intervalLineIsReadableOnLightAndDarkWindows() {
        QFETCH(QColor, window);
        QFETCH(QColor, line);
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        // The text colour is changed along with the background, so the palette is a consistent
        // light or dark theme. The greys used have lightness 240 and 30, well clear of the limit
        // of 128.
        palette.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(palette);
        {
            // The window is built after the palette is set, so it picks its line colour at the
            // start, and the block destroys it before the old palette returns.
            Window w;
            QCOMPARE(w.find<QLabel>("intervalLabel")->palette().color(QPalette::WindowText), line);
        }
        QApplication::setPalette(before);
    }

    // Preferences and the review window open centred on the main window, wherever it is.
    void secondaryWindowsOpenCentredOnTheMainWindow() {
        Window w({{keys::goCount, std::int64_t{4}}});
        MainWindow& window = w.session->window();
        // The position and size are set explicitly so that the window's centre is a known place
        // away from the corner where a window might open by default.
        window.setGeometry(300, 200, 900, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint centre = window.frameGeometry().center();
        const auto near = [&centre](const QWidget* other) {
            // The distance is the sum of the horizontal and vertical offsets, so being 2 pixels
            // off both ways still passes. This leaves room for rounding when a size is odd.
            return (other->frameGeometry().center() - centre).manhattanLength() <= 4;
        };
        w.find<QAction>("preferencesAction")->trigger();
        QWidget* preferences = w.delegate().prefController()->window();
        QVERIFY2(near(preferences),
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(preferences->frameGeometry().center().x())
                                .arg(preferences->frameGeometry().center().y())));
        w.chooseCalendars({"work"});
        w.find<QPushButton>("goButton")->click();  // the fifth Go
        QVERIFY(w.delegate().gentle());
        QVERIFY(near(w.delegate().gentle()->gentleWindow()));
    }

    void settingsProblemsAreShownInTheWindow() {
        test::TemporaryFolder folder;
        test::writeFile(folder / "settings.json", "{ not json");
        // The reporter comes first because the store's callback refers to it and can be called
        // while the store is being constructed. At that point there is no window, so the message
        // has to be kept until attach() supplies one.
        SettingsProblemReporter reporter;
        SettingsStore settings(folder / "settings.json", SettingsStore::Mode::ReadWrite,
                               [&](const std::string& message) { reporter.report(message); });
        MainWindow window;
        reporter.attach(&window);
        auto* box = test::child<QMessageBox>(window, "settingsProblemMessageBox");
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY2(box->informativeText().contains(QStringLiteral("settings.json")),
                 qPrintable(box->informativeText()));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The .moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(DorvaneAppDelegateTest)
#include "DorvaneAppDelegateTest.moc"
