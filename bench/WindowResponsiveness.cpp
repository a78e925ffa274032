// How the window answers while it works on a large calendar, offscreen, in one run:
//   WindowResponsiveness [EVENTS [FROM TO]]     e.g. WindowResponsiveness 200000 2017-03-01
//   2017-06-01
//
// A generated calendar of EVENTS (default 200000) is written to a private folder (HOME and the
// XDG folders point there too, so no file of the user is read or written). The window lists it
// and then a QTimer of 10 ms measures the event loop: the longest gap between two of its ticks is
// the longest stall a person would feel. Figures, in milliseconds:
//   - listing the calendars at start,
//   - ticking the calendar until its list is shown (cold: the file read for the first time in
//     this process; warm: unticked and ticked again), and a list made anew from the open store
//     (the range ends a day earlier),
//   - a change of the file on disk (replaced by a rename, as sync tools do) until the new list
//     is shown,
//   - Go: the list put on the clipboard in rich text,
//   - and, for comparison, the processing, formatting and making of the view's document for
//     the same list, which the window does on its worker.
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/gui/DorvaneSession.h"
#include "calendar/CalendarSources.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StyledTextDocument.h"
#include "output/OutputFormatter.h"
#include "platform/NotificationCenter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/CalendarGenerator.h"

using namespace dorvane;
namespace fs = std::filesystem;

namespace {

// The longest gap between two ticks of a 10 ms timer since the last reset.
class StallMeter {
public:
    StallMeter() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_timer.start();
        m_sinceTick.start();
    }
    void reset() {
        m_longest = 0;
        m_sinceTick.restart();
    }
    qint64 longest() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// Runs the event loop until `done` holds (60 s at most); the milliseconds it took, -1 when it
// did not happen within 60 s.
template <typename Done>
qint64 runUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000) return -1;
        // Sleeps until an event comes, as the window's own loop does: the worker keeps the
        // processor the GUI thread does not need.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return clock.elapsed();
}

void report(const char* what, qint64 milliseconds, const StallMeter& stall) {
    std::printf("| %s | %lld | %lld |\n", what, static_cast<long long>(milliseconds),
                static_cast<long long>(stall.longest()));
}

void setPrivateFolders(const fs::path& root) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int events = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string from = argc > 3 ? argv[2] : "2017-03-01";
    const std::string to = argc > 3 ? argv[3] : "2017-06-01";
    char folderTemplate[] = "/tmp/dorvane-window-bench.XXXXXX";
    const fs::path root = ::mkdtemp(folderTemplate);
    setPrivateFolders(root);
    const fs::path file = root / "generated.ics";
    bench::CalendarShape shape;
    shape.events = events;
    std::string calendar = bench::generateCalendar(shape);
    std::ofstream(file, std::ios::binary) << calendar;

    QApplication application(argc, argv);
    SettingsStore settings(root / "settings.json");
    registerDefaults(settings);
    settings.setInteger(0, keys::UseDesktopCalendars);
    NotificationCenter nc;
    std::printf("%d events, %.1f MB, list from %s to %s\n\n", events,
                static_cast<double>(calendar.size()) / 1048576.0, from.c_str(), to.c_str());
    std::printf("| step | ms until shown | longest event-loop stall ms |\n|---|---|---|\n");

    StallMeter stall;
    DorvaneSession session(settings, nc, {file}, DorvaneAppDelegate::WebAddresses{}, false);
    MainWindow& window = session.window();
    DRVTableViewController& tables = session.tables();
    stall.reset();
    session.start();
    window.resize(1100, 760);
    window.show();
    const auto idle = [&tables] { return !tables.isBusy(); };
    report("list the calendars at start", runUntil(idle), stall);
    // The window starts on today's range: the generated events lie in the past.
    window.startDateEdit()->setDate(QDate::fromString(QString::fromStdString(from), Qt::ISODate));
    window.endDateEdit()->setDate(QDate::fromString(QString::fromStdString(to), Qt::ISODate));
    runUntil(idle);

    int listsShown = 0;
    QObject::connect(window.outputView(), &QPlainTextEdit::textChanged, [&] { ++listsShown; });
    const auto listShown = [&](int before) {
        return [&tables, &listsShown, before] { return listsShown > before && !tables.isBusy(); };
    };

    stall.reset();
    tables.calendarTableSelected(0);
    report("tick the calendar, cold", runUntil(listShown(listsShown)), stall);

    tables.calendarTableSelected(0);
    runUntil(idle);
    stall.reset();
    tables.calendarTableSelected(0);
    report("tick the calendar, warm", runUntil(listShown(listsShown)), stall);

    // A list made anew from the open store: the range ends a day earlier.
    stall.reset();
    window.endDateEdit()->setDate(window.endDateEdit()->date().addDays(-1));
    report("end the range a day earlier, warm", runUntil(listShown(listsShown)), stall);

    // A sync tool replaces the file with one more event, on the range's second day (the range
    // starts at the time of day the window started).
    const std::string day = QDate::fromString(QString::fromStdString(from), Qt::ISODate)
                                .addDays(1)
                                .toString(QStringLiteral("yyyyMMdd"))
                                .toStdString();
    const std::string extra =
        "BEGIN:VEVENT\r\nUID:bench-extra\r\nDTSTAMP:20170101T000000Z\r\nDTSTART:" + day +
        "T120000Z\r\nDTEND:" + day + "T130000Z\r\nSUMMARY:Added on disk\r\nEND:VEVENT\r\n";
    calendar.insert(calendar.rfind("END:VCALENDAR"), extra);
    {
        std::ofstream(root / ".generated.ics.partial", std::ios::binary) << calendar;
        fs::rename(root / ".generated.ics.partial", file);
    }
    // Writing the file here is the sync tool's work, not the window's: it is not counted.
    stall.reset();
    report("file replaced on disk until a new list is shown", runUntil(listShown(listsShown)),
           stall);
    // Go with the list in rich text (styled HTML, RTF and plain text beside them).
    int clipboardFills = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                     [&clipboardFills] { ++clipboardFills; });
    settings.setInteger(2, keys::OutputType);
    stall.reset();
    QElapsedTimer goClock;
    goClock.start();
    tables.sendToPasteboard();
    runUntil([&] { return clipboardFills > 0 && !tables.isBusy(); });
    report("Go (rich text) until the clipboard holds the list", goClock.elapsed(), stall);

    // The same list made here, step by step: the window does it all on its worker.
    IcsCalendarStore store({CalendarSource{file}});
    DRVCalendarStoreAccess access(store, settings);
    access.fetchNeededEvents();
    QElapsedTimer clock;
    clock.start();
    std::vector<StoreEvent> found = access.fetchNeededEvents();
    const qint64 reading = clock.restart();
    DRVProcessedEvents processed = DRVEventProcessor(std::move(found), settings).fetchLocations();
    const StyledText text =
        OutputFormatter(settings).makeTheListWithEvents(processed.finalEventArray);
    const qint64 processing = clock.elapsed();
    std::printf("\nAfter the change the window lists %zu entries, a fresh read of the file %zu.\n",
                tables.finalEventArray().size(), processed.finalEventArray.size());
    const std::unique_ptr<QTextDocument> document =
        StyledTextDocument::make(text, window.outputView()->font());
    std::printf(
        "\n%zu entries listed. Reading them from the open store %lld ms, processing and "
        "formatting %lld ms, making the view's document %lld ms (all on the worker)\n",
        processed.finalEventArray.size(), static_cast<long long>(reading),
        static_cast<long long>(processing), static_cast<long long>(clock.elapsed() - processing));
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
