// Go and quitting while the window is still reading a list, on the real main window offscreen:
// Go copies the list the controls ask for once it is made, and says so only then; Esc cancels
// that copy; ending the window's worker ends the job it runs, a first reading of large calendars
// too.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calendar/FileBuffer.h"
#include "calendar/ics/IcsIndexCache.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/StoreWorker.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"
#include "support/CalendarGenerator.h"
#include "support/TestSupport.h"

using namespace dorvane;
namespace fs = std::filesystem;

namespace {

const QString kCopied = QStringLiteral(
    "\nYour Event Information is now in the clipboard as plain text.  Paste it freely.");

// The window of a fresh session on one calendar with a meeting on 5 February 2024, shown and
// active, the clipboard holding "old".
struct Window : test::WindowFixture {
    Window() {
        store({{keys::OutputType, std::int64_t{0}}});
        start({writeMeetingCalendar()});
        showActive();
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    }
    QString goStatus() { return find<QLabel>("goStatusLabel")->text(); }
    QString busyMessage() { return find<QLabel>("busyMessage")->text(); }
    QString clipboard() { return QGuiApplication::clipboard()->text(); }
    // Ticks the calendar and presses Go at once, while its list is being read.
    void tickAndGo() {
        tables().calendarTableSelected(0);
        QVERIFY(tables().isBusy());
        find<QPushButton>("goButton")->click();
    }
};

}  // namespace

class GoWhileBusyTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clock::pinNow(test::at("2024-02-01T09:00:00Z")); }
    void cleanup() { clock::pinNow(std::nullopt); }

    // Pasting right after Go must not paste the old clipboard: Go says the list is there only
    // once it is.
    void goWhileTheListIsReadWaitsForIt() {
        Window w;
        w.tickAndGo();
        QCOMPARE(w.clipboard(), QStringLiteral("old"));
        QVERIFY2(w.goStatus() != kCopied, "Go said copied before the list was made");
        QVERIFY2(w.busyMessage().contains(u"Esc"), qPrintable(w.busyMessage()));
        w.settle();
        QVERIFY(w.clipboard().contains(u"Meeting"));
        QCOMPARE(w.goStatus(), kCopied);
        QVERIFY(!w.tables().isCopying());
    }

    void escCancelsTheCopyThatWaits() {
        Window w;
        w.tickAndGo();
        QTest::keyClick(&w.session->window(), Qt::Key_Escape);
        QVERIFY(!w.tables().isCopying());
        w.settle();
        QCOMPARE(w.clipboard(), QStringLiteral("old"));
        QCOMPARE(w.goStatus(), QStringLiteral("\nCopy cancelled. The clipboard is unchanged."));
        // The list itself is still shown.
        QVERIFY(w.viewText().contains(u"Meeting"));
    }

    // Quitting while a long job runs (a large list being read) ends that job at its next
    // report of progress instead of waiting for it to finish.
    void endingTheWorkerEndsItsRunningJob() {
        auto worker = std::make_unique<StoreWorker>();
        std::atomic<bool> started = false;
        std::atomic<bool> finishedItsWork = false;
        StoreWorker* running = worker.get();
        worker->post([&] {
            started = true;
            for (long step = 0; step < 1'000'000'000L; ++step) running->reportProgress(0.5);
            finishedItsWork = true;
            return StoreWorker::Finish{};
        });
        QVERIFY(QTest::qWaitFor([&] { return started.load(); }, 30000));
        worker.reset();
        QVERIFY(!finishedItsWork);
    }

    // Closing the window while it reads large calendars for the first time ends the reading
    // where it is: not every file was read whole, which each read whole would tell by its index
    // cache file.
    void closingWhileCalendarsAreFirstReadEndsTheReading() {
        test::WindowFixture w;
        std::vector<fs::path> files;
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            files.push_back(w.folder / ("large" + std::to_string(seed) + ".ics"));
            test::writeFile(files.back(), bench::generateCalendar({seed, 50000, 2007, 20}));
        }
        w.session = std::make_unique<DorvaneSession>(w.settings, w.nc, files,
                                                     DorvaneAppDelegate::WebAddresses{});
        w.session->start();
        // The reading has begun once the busy bar tells how far it is.
        auto* bar = w.find<QProgressBar>("busyBar");
        QVERIFY(
            QTest::qWaitFor([bar] { return !bar->isHidden() && bar->maximum() == 100; }, 30000));
        w.session->window().close();
        w.session.reset();
        int cached = 0;
        for (const fs::path& file : files) {
            std::string error;
            const auto identity = identityAt(file, error);
            QVERIFY(identity);
            cached += fs::exists(ics::index_cache::fileFor(*identity));
        }
        QVERIFY2(cached < 4, "every file was read whole before the window closed");
    }
};

QTEST_MAIN(GoWhileBusyTest)
#include "GoWhileBusyTest.moc"
