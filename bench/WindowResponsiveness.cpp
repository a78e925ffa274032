// How the window answers while it works on a large calendar, offscreen, in one run:
//   WindowResponsiveness [EVENTS [FROM TO [REPEATS]]]   e.g. WindowResponsiveness 200000
//   2017-03-01 2017-06-01 5
//
// A generated calendar of EVENTS (default 200000) is written to a private folder (HOME and the
// XDG folders point there too, so no file of the user is read or written). The window lists it
// and then a QTimer of 10 ms measures the event loop: the longest gap between two of its ticks is
// the longest stall a person would feel. Beside the time until shown, the processor time the
// process spent on the step (all its threads): on a machine shared with other work it tells the
// work done apart from the waiting for a processor. Figures, in milliseconds:
//   - listing the calendars at start,
//   - ticking the calendar until its list is shown (cold: the file read for the first time in
//     this process; warm: unticked and ticked again),
//   - moving a date of the range by one day inside what was read: the end a day earlier and
//     back, the start a day later and back (each REPEATS times, default 5: the median and the
//     longest stall of them),
//   - moving the end a day later, beyond every range read so far (REPEATS times), and a week
//     later at once,
//   - a change of the file on disk (replaced by a rename, as sync tools do) until the new list
//     is shown,
//   - Go: the list put on the clipboard in rich text,
//   - and, for comparison, the processing, formatting and making of the view's document for
//     the same list, which the window does on its worker.
// After the range changes and after the file change, the list shown is compared with a fresh
// read of the same range.
#include <stdlib.h>
#include <time.h>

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
    static qint64 processorMillis() {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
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
        m_processorAtReset = processorMillis();
    }
    qint64 longest() const { return std::max(m_longest, m_sinceTick.elapsed()); }
    // The processor time of the process since the last reset.
    qint64 processor() const { return processorMillis() - m_processorAtReset; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    qint64 m_processorAtReset = processorMillis();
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
    std::printf("| %s | %lld | %lld | %lld |\n", what, static_cast<long long>(milliseconds),
                static_cast<long long>(stall.processor()), static_cast<long long>(stall.longest()));
}

qint64 median(std::vector<qint64> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The times of a step run several times: their median, their longest and the longest stall.
struct Repeated {
    std::vector<qint64> times, processor;
    qint64 stall = 0;
    void add(qint64 time, const StallMeter& meter) {
        times.push_back(time);
        processor.push_back(meter.processor());
        stall = std::max(stall, meter.longest());
    }
    void report(const char* what) const {
        std::printf("| %s (median of %zu, longest %lld) | %lld | %lld | %lld |\n", what,
                    times.size(),
                    static_cast<long long>(*std::max_element(times.begin(), times.end())),
                    static_cast<long long>(median(times)),
                    static_cast<long long>(median(processor)), static_cast<long long>(stall));
    }
};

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
    const int repeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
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
    std::printf(
        "| step | ms until shown | processor ms | longest event-loop stall ms |\n"
        "|---|---|---|---|\n");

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

    // Whether the list shown is the one a fresh read of the file gives for the same settings.
    const auto sameAsFreshRead = [&] {
        IcsCalendarStore fresh({CalendarSource{file}});
        DRVProcessedEvents processed =
            DRVEventProcessor(DRVCalendarStoreAccess(fresh, settings).fetchNeededEvents(), settings)
                .fetchLocations();
        const StyledText text =
            OutputFormatter(settings).makeTheListWithEvents(processed.finalEventArray);
        return window.outputView()->toPlainText() ==
               StyledTextDocument::make(text, window.outputView()->font())->toPlainText();
    };

    stall.reset();
    tables.calendarTableSelected(0);
    report("tick the calendar, cold", runUntil(listShown(listsShown)), stall);

    tables.calendarTableSelected(0);
    runUntil(idle);
    stall.reset();
    tables.calendarTableSelected(0);
    report("tick the calendar, warm", runUntil(listShown(listsShown)), stall);

    // A date of the range moved by a day inside what was read, and back.
    const auto moveBy = [&](QDateTimeEdit* edit, int days, Repeated& into) {
        stall.reset();
        const int before = listsShown;
        edit->setDate(edit->date().addDays(days));
        into.add(runUntil(listShown(before)), stall);
    };
    Repeated endEarlier, endBack, startLater, startBack, endBeyond;
    for (int i = 0; i < repeats; ++i) {
        moveBy(window.endDateEdit(), -1, endEarlier);
        moveBy(window.endDateEdit(), 1, endBack);
    }
    endEarlier.report("end a day earlier, inside what was read");
    endBack.report("end a day later again, back to what was read");
    // The range grows beyond every range read so far.
    for (int i = 0; i < repeats; ++i) moveBy(window.endDateEdit(), 1, endBeyond);
    endBeyond.report("end a day later, beyond what was read");
    Repeated weekBeyond;
    moveBy(window.endDateEdit(), 7, weekBeyond);
    weekBeyond.report("end a week later, beyond what was read");
    // The start moved takes the end along (the range keeps its months): the range shifts.
    for (int i = 0; i < repeats; ++i) {
        moveBy(window.startDateEdit(), 1, startLater);
        moveBy(window.startDateEdit(), -1, startBack);
    }
    startLater.report("start a day later, the end with it");
    startBack.report("start a day earlier again, the end with it");
    std::printf("The list shown after the range changes %s a fresh read of its range.\n",
                sameAsFreshRead() ? "equals" : "DIFFERS FROM");
    // Back to the range the file change below is measured on.
    window.endDateEdit()->setDate(QDate::fromString(QString::fromStdString(to), Qt::ISODate));
    runUntil(idle);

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
    std::printf("The list shown after the file change %s a fresh read of its range.\n",
                sameAsFreshRead() ? "equals" : "DIFFERS FROM");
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
