// The window works off its thread and follows its calendars: a newer list replaces one still
// being made, and calendar files and folders changed on disk show at once, ticks kept.
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <thread>

#include "gui/support/WindowFixture.h"
#include "mainwindow/CalendarWatcher.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/StoreWorker.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"

using namespace dorvane;
namespace fs = std::filesystem;

namespace {

std::string timedEvent(const std::string& uid, const std::string& day, const std::string& summary,
                       const std::string& location = {}) {
    std::string lines = "DTSTART:" + day + "T090000Z\r\nDTEND:" + day + "T100000Z\r\n";
    if (!location.empty()) lines += "LOCATION:" + location + "\r\n";
    return test::eventText(uid, lines, summary);
}

// Standup in the Office on 5 February, Lunch at the Cafe on 6 February, Planning on 9 February.
std::string workCalendar(const std::string& name = "Work", const std::string& extra = {}) {
    return test::calendarText(timedEvent("standup", "20240205", "Standup", "Office") +
                                  timedEvent("lunch", "20240206", "Lunch", "Cafe") +
                                  timedEvent("planning", "20240209", "Planning") + extra,
                              name);
}

struct Window : test::WindowFixture {
    explicit Window(const std::vector<fs::path>& sources) {
        store({{keys::StartDate, test::at("2024-02-01T00:00:00Z")},
               {keys::EndDate, test::at("2024-02-29T00:00:00Z")}});
        start(sources);
    }
    QString title(int row) { return calendarTable()->model()->index(row, 1).data().toString(); }
    bool ticked(int row) {
        return calendarTable()->model()->index(row, 0).data(Qt::CheckStateRole).toInt() ==
               Qt::Checked;
    }
    int locationRow(const QString& location) {
        for (int row = 0; row < locationTable()->model()->rowCount(); ++row) {
            if (locationTable()->model()->index(row, 1).data().toString() == location) return row;
        }
        return -1;
    }
    void tick(int row) {
        tables().calendarTableSelected(row);
        settle();
    }
};

}  // namespace

class WindowFollowsCalendarsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clock::pinNow(test::at("2024-02-01T09:00:00Z")); }
    void cleanup() { clock::pinNow(std::nullopt); }

    void aNewerListReplacesOneStillBeingMade() {
        test::TemporaryFolder calendars;
        test::writeFile(calendars / "work.ics", workCalendar());
        Window w({calendars / "work.ics"});
        w.tick(0);
        QVERIFY(w.viewText().contains(u"Standup"));

        QStringList shown;
        connect(w.find<QPlainTextEdit>("outputTextEdit"), &QPlainTextEdit::textChanged, this,
                [&] { shown << w.viewText(); });
        // Two lists asked at once: the first (5 and 6 February) must never show.
        w.store({{keys::StartDate, test::at("2024-02-05T00:00:00Z")},
                 {keys::EndDate, test::at("2024-02-07T00:00:00Z")}});
        w.tables().processEvents();
        w.store({{keys::StartDate, test::at("2024-02-08T00:00:00Z")},
                 {keys::EndDate, test::at("2024-02-10T00:00:00Z")}});
        w.tables().processEvents();
        QVERIFY(w.tables().isBusy());
        w.settle();
        QVERIFY(!shown.isEmpty());
        for (const QString& text : shown) QVERIFY2(!text.contains(u"Standup"), qPrintable(text));
        QVERIFY(w.viewText().contains(u"Planning"));
        QCOMPARE(w.locationTable()->model()->rowCount(), 1);

        // Unticking the last calendar drops the list still being made for it.
        shown.clear();
        w.tables().processEvents();
        w.tables().calendarTableSelected(0);
        w.settle();
        QCOMPARE(w.viewText(), QStringLiteral("\nSelect Some Calendars To Get Started"));
        for (const QString& text : shown) QVERIFY2(!text.contains(u"Planning"), qPrintable(text));
    }

    void aCalendarFileChangedOnDiskShowsWithTicksKept_data() {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("rewritten in place") << false;
        QTest::newRow("replaced by a rename") << true;
    }
    void aCalendarFileChangedOnDiskShowsWithTicksKept() {
        QFETCH(bool, byRename);
        test::TemporaryFolder calendars;
        const fs::path work = calendars / "work.ics";
        const fs::path home = calendars / "home.ics";
        test::writeFile(work, workCalendar());
        test::writeFile(home,
                        test::calendarText(timedEvent("dentist", "20240207", "Dentist"), "Home"));
        Window w({work, home});
        w.tick(0);
        const int cafe = w.locationRow("Cafe");
        QVERIFY(cafe >= 0);
        w.tables().locationTableClicked(cafe);
        w.settle();
        QVERIFY(!w.viewText().contains(u"Lunch"));

        // A sync tool writes twice: the window follows each time (the watch outlives a rename).
        for (const std::string& added : {std::string("Review"), std::string("Retro")}) {
            const std::string content =
                workCalendar("Work " + added, timedEvent(added, "20240208", added, "Office"));
            if (byRename) {
                test::writeFile(calendars / ".work.ics.partial", content);
                fs::rename(calendars / ".work.ics.partial", work);
            } else {
                test::writeFile(work, content);
            }
            QTRY_VERIFY_WITH_TIMEOUT(w.viewText().contains(QString::fromStdString(added)), 10000);
            w.settle();
            QCOMPARE(w.title(0), QString::fromStdString("Work " + added));
            QVERIFY(w.ticked(0));
            QVERIFY(!w.ticked(1));
            QCOMPARE(w.settings.stringArrayForKey(keys::CurrentCalendars),
                     TextList{fs::canonical(work).string()});
            // The location the person unticked stays unticked.
            QVERIFY(!w.viewText().contains(u"Lunch"));
            QVERIFY(w.viewText().contains(u"Standup"));
        }

        // A calendar file that goes away leaves the table; the list follows.
        fs::remove(work);
        QTRY_COMPARE_WITH_TIMEOUT(w.calendarTable()->model()->rowCount(), 1, 10000);
        w.settle();
        QCOMPARE(w.title(0), QStringLiteral("Home"));
        QVERIFY(w.settings.stringArrayForKey(keys::CurrentCalendars).empty());
        QVERIFY(!w.viewText().contains(u"Standup"));
    }

    void aFolderCalendarGainingAFileShowsItsEvents() {
        test::TemporaryFolder calendars;
        const fs::path team = calendars / "team";
        test::writeFile(team / "a.ics",
                        test::calendarText(timedEvent("kickoff", "20240212", "Kickoff")));
        Window w({team});
        QCOMPARE(w.calendarTable()->model()->rowCount(), 1);
        w.tick(0);
        QVERIFY(w.viewText().contains(u"Kickoff"));

        test::writeFile(team / "b.ics", test::calendarText(timedEvent("demo", "20240214", "Demo")));
        QTRY_VERIFY_WITH_TIMEOUT(w.viewText().contains(u"Demo"), 10000);
        QVERIFY(w.viewText().contains(u"Kickoff"));
        QVERIFY(w.ticked(0));
    }

    // A burst of changes is told once when it ends, and a burst that goes on is told on its way
    // at every longest wait. Each part sets the wait it is not about so that it never runs out
    // in the test, and waits for the signal (with a deadline), not for a time.
    void theWatcherTellsABurstOnceAndALongOneOnItsWay() {
        constexpr int kNever = 24 * 60 * 60 * 1000;
        test::TemporaryFolder calendars;
        const fs::path work = calendars / "work.ics";
        test::writeFile(work, workCalendar());
        int told = 0;
        {
            // A sync tool replaces the file by a rename: the file's watch and its folder's both
            // see it. The kernel has queued both notes when the rename returns, so the watcher
            // reads them together, and nothing is left to tell once it has told the burst.
            CalendarWatcher watcher(50, kNever);
            watcher.watch({{work}, {}});
            connect(&watcher, &CalendarWatcher::changed, this, [&] { ++told; });
            test::writeFile(calendars / ".work.ics.partial", workCalendar("Work 2"));
            fs::rename(calendars / ".work.ics.partial", work);
            QTRY_COMPARE(told, 1);
            QCoreApplication::processEvents();
            QCOMPARE(told, 1);
        }
        {
            // Writes that never pause for the quiet time are told on their way, again and again.
            told = 0;
            CalendarWatcher watcher(kNever, 50);
            watcher.watch({{work}, {}});
            connect(&watcher, &CalendarWatcher::changed, this, [&] { ++told; });
            const QDeadlineTimer deadline(10000);
            for (int i = 0; told < 3 && !deadline.hasExpired(); ++i) {
                test::writeFile(work, workCalendar("Work " + std::to_string(i)));
                QCoreApplication::processEvents();
            }
            QCOMPARE(told, 3);
        }
    }

    // A job that can tell how far it is shows it to the window; the next job starts as one that
    // cannot tell, until it says otherwise.
    void theWorkerTellsHowFarItsJobIs() {
        StoreWorker worker;
        std::atomic<int> running = 0;
        std::atomic<int> released = 0;
        const auto job = [&](int number, bool reports) {
            return [&, number, reports]() -> StoreWorker::Finish {
                if (reports) worker.reportProgress(0.75);
                running = number;
                while (released < number) std::this_thread::yield();
                return {};
            };
        };
        worker.post(job(1, true));
        worker.post(job(2, false));
        QTRY_COMPARE(running.load(), 1);
        QCOMPARE(worker.percentDone().value_or(-1), 75);
        released = 1;
        QTRY_COMPARE(running.load(), 2);
        QVERIFY(!worker.percentDone());
        released = 2;
        QTRY_VERIFY(!worker.busy());
    }
};

QTEST_MAIN(WindowFollowsCalendarsTest)
#include "WindowFollowsCalendarsTest.moc"
