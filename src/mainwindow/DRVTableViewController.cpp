#include "mainwindow/DRVTableViewController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <unordered_set>
#include <utility>

#include "calendar/CalendarSources.h"
#include "calendar/CombinedCalendarStore.h"
#include "mainwindow/BusyPanel.h"
#include "mainwindow/CalendarWatcher.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StoreMessages.h"
#include "mainwindow/StoreWorker.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#if DORVANE_HAVE_CALDAV
#include "calendar/caldav/Account.h"
#endif

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// The CalDAV accounts whose local copies are listed beside the other calendars.
std::filesystem::path calDavAccountsFile(const SettingsStore& settings) {
#if DORVANE_HAVE_CALDAV
    return caldav::AccountsFile::besideSettings(settings.file());
#else
    (void)settings;
    return {};
#endif
}

}  // namespace

// What the worker learnt of the calendars, for the GUI thread.
struct DRVTableViewController::CalendarListing {
    std::vector<DRVCalendar> calendars;
    std::vector<SourceProblem> problems;
    std::vector<std::string> notices;
};

DRVTableViewController::DRVTableViewController(SettingsStore& settings, NotificationCenter& center,
                                               MainWindow& window,
                                               std::vector<fs::path> explicitSources,
                                               bool desktopStoreAllowed, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      nc(center),
      m_window(window),
      m_explicitSources(std::move(explicitSources)),
      m_desktopStoreAllowed(desktopStoreAllowed) {
    setSourceChooser(nullptr);
    m_calendarTableView = window.calendarTable();
    m_locationTableView = window.locationTable();
    QLabel* problems = window.sourceProblemsLabel();
    QPalette palette = problems->palette();
    palette.setColor(QPalette::WindowText, QColor(176, 0, 32));
    problems->setPalette(palette);

    // A quiet line for what is no problem of a calendar, such as the desktop store missing.
    m_storeNoticeLabel = new QLabel(window.statusBar());
    m_storeNoticeLabel->setObjectName(QStringLiteral("storeNoticeLabel"));
    m_storeNoticeLabel->setEnabled(false);
    window.statusBar()->addPermanentWidget(m_storeNoticeLabel);
    // What is said once and then goes, such as the desktop store's calendars missing.
    m_passingNoticeLabel = new QLabel(window.statusBar());
    m_passingNoticeLabel->setObjectName(QStringLiteral("passingNoticeLabel"));
    m_passingNoticeLabel->hide();
    window.statusBar()->addPermanentWidget(m_passingNoticeLabel);
    m_passingNoticeTimer = new QTimer(m_passingNoticeLabel);
    m_passingNoticeTimer->setObjectName(QStringLiteral("passingNoticeTimer"));
    m_passingNoticeTimer->setSingleShot(true);
    m_passingNoticeTimer->setInterval(20000);
    connect(m_passingNoticeTimer, &QTimer::timeout, m_passingNoticeLabel, &QLabel::hide);

    // The busy sign, over the output view where the list will show, while the stores work; its
    // bar shows how far the job is whenever the job can tell.
    m_busyPanel = new BusyPanel(*window.outputView());
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { showProgress(); });

    m_worker = std::make_unique<StoreWorker>();
    connect(m_worker.get(), &StoreWorker::busyChanged, this, [this](bool busy) { showBusy(busy); });
    m_worker->setFailureHandler([this](const QString& message) {
        QLabel* label = m_window.sourceProblemsLabel();
        label->setText(message);
        label->show();
        // A copy waiting for a list that failed is not made.
        if (m_copyAsked) {
            m_copyWhenListed = false;
            finishCopy(CopyOutcome::notMade(message));
        }
    });
    // Esc drops a copy Go asked for while it waits for its list.
    m_cancelCopyShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    m_cancelCopyShortcut->setObjectName(QStringLiteral("cancelCopyShortcut"));
    m_cancelCopyShortcut->setEnabled(false);
    connect(m_cancelCopyShortcut, &QShortcut::activated, this, [this] { cancelCopy(); });
    m_watcher = new CalendarWatcher(50, 250, this);
    connect(m_watcher, &CalendarWatcher::changed, this,
            [this] { readCalendars(false, AfterListing::FollowChange); });

    readCalendars(true, AfterListing::Nothing);
    m_allButtonState = 1;

    setUpTables();

    MainWindow* w = &window;
    connect(w->allButton(), &QPushButton::clicked, this,
            [this, w] { allButtonClicked(w->allButton()); });
    connect(w->refreshButton(), &QPushButton::clicked, this,
            [this, w] { refreshCalendars(w->refreshButton()); });
    connect(w->searchField(), &QLineEdit::textChanged, this,
            [this](const QString& text) { searchChanged(text); });
    connect(w->refreshCalendarsAction(), &QAction::triggered, this,
            [this, w] { refreshCalendars(w->refreshCalendarsAction()); });
    connect(w->addCalendarFileAction(), &QAction::triggered, this,
            [this, w] { addCalendarFile(w->addCalendarFileAction()); });
    connect(w->addCalendarFolderAction(), &QAction::triggered, this,
            [this, w] { addCalendarFolder(w->addCalendarFolderAction()); });
    connect(w->removeCalendarSourceAction(), &QAction::triggered, this,
            [this, w] { chooseCalendarSourceToRemove(w->removeCalendarSourceAction()); });
    connect(w->fileMenu(), &QMenu::aboutToShow, this, [this, w] {
        w->removeCalendarSourceAction()->setEnabled(
            !m_settings.stringArrayForKey(keys::CalendarSources).empty());
    });
}

DRVTableViewController::~DRVTableViewController() {
    // The running job ends before the store and the rest it may use.
    m_worker.reset();
    if (m_busyPanel->busy()) {
        QApplication::restoreOverrideCursor();
    }
}

bool DRVTableViewController::isBusy() const { return m_worker->busy(); }

void DRVTableViewController::postStoreWork(const QString& message,
                                           std::function<std::function<void()>()> job) {
    m_busyMessage = message;
    showBusyMessage();
    m_worker->post(std::move(job));
}

void DRVTableViewController::showBusy(bool busy) {
    if (busy == m_busyPanel->busy()) return;
    if (busy) {
        m_busyPanel->showBusy();
        m_progressTimer->start();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        m_progressTimer->stop();
        m_busyPanel->hideBusy();
        QApplication::restoreOverrideCursor();
    }
}

void DRVTableViewController::showProgress() { m_busyPanel->setProgress(m_worker->percentDone()); }

bool DRVTableViewController::desktopStoreWanted() const {
    return m_desktopStoreAllowed && CombinedCalendarStore::desktopStoreWanted(m_settings);
}

void DRVTableViewController::readCalendars(bool reopen, AfterListing after) {
    // The settings are read here, on the window's thread; the stores are opened and read on the
    // worker, since the desktop store's services may take a second to start and a large file a
    // while to read.
    if (reopen) m_usesDesktopStore = desktopStoreWanted();
    const std::uint64_t request = ++m_calendarsRequest;
    postStoreWork(tr("Reading calendars…"),
                  [this, request, after, reopen, desktop = m_usesDesktopStore,
                   sources = CalendarSources::resolve(m_settings, m_explicitSources),
                   accounts = calDavAccountsFile(m_settings),
                   worker = m_worker.get()]() -> std::function<void()> {
                      if (reopen || !m_store) {
                          m_store.reset();
                          m_store = CombinedCalendarStore::open(sources, desktop, accounts);
                      }
                      if (request != m_calendarsRequest) return {};
                      // The files are read first, with the busy bar and ended by a quit; the
                      // listing then finds them read.
                      m_store->readAllSources(worker->progressReporter());
                      auto listing = std::make_shared<CalendarListing>();
                      for (const StoreCalendar& calendar : m_store->calendarsForEntityType()) {
                          listing->calendars.emplace_back(calendar);
                      }
                      listing->problems = m_store->problems();
                      listing->notices = m_store->notices();
                      return [this, request, after, listing] {
                          calendarsRead(request, *listing, after);
                      };
                  });
}

void DRVTableViewController::calendarsRead(std::uint64_t request, CalendarListing& listing,
                                           AfterListing after) {
    if (request != m_calendarsRequest) return;  // a newer listing is on its way
    // Those ticked now (also while the listing was made) stay ticked.
    std::unordered_set<std::string> chosen;
    for (const DRVCalendar& calendar : m_calendarArray) {
        if (calendar.box() == 1) chosen.insert(calendar.calID());
    }
    const std::vector<DRVCalendar> before = m_checkedCalendars;
    m_calendarArray = std::move(listing.calendars);
    for (DRVCalendar& calendar : m_calendarArray) {
        // Read afresh, unticked.
        if (chosen.contains(calendar.calID()) || openedByName(calendar)) calendar.swapBoxStatus();
    }
    // The calendars the window was opened with are ticked once, and their list made.
    if (!m_opened.empty()) {
        m_opened.clear();
        if (after == AfterListing::Nothing) after = AfterListing::ShowChoice;
    }
    m_problems = std::move(listing.problems);
    m_notices = std::move(listing.notices);
    readAccountTrouble();
    reloadTable(m_calendarTableView);
    showSourceProblems();
    showNoCalendarsHelp();
    watchCalendars();
    if (after == AfterListing::Nothing) return;
    storeCheckedCalendars();
    if (after == AfterListing::ShowChoice) {
        showCheckedCalendars();
        return;
    }
    // A change on disk: the list follows, the location ticks stay.
    const auto identifiers = [](const std::vector<DRVCalendar>& calendars) {
        std::vector<std::string> ids;
        ids.reserve(calendars.size());
        for (const DRVCalendar& calendar : calendars) ids.push_back(calendar.calID());
        return ids;
    };
    if (identifiers(before) != identifiers(m_checkedCalendars)) {
        nc.postNotificationName(notifications::CalendarTableClicked);
    }
    if (m_checkedCalendars.empty()) {
        if (!before.empty()) showCheckedCalendars();
        return;
    }
    requestList(true);
}

void DRVTableViewController::watchCalendars() {
    CalendarWatcher::Paths watched;
    for (const CalendarSource& source : CalendarSources::resolve(m_settings, m_explicitSources)) {
        std::error_code ec;
        if (fs::is_directory(source.path, ec)) {
            watched.folders.push_back(source.path);
        } else if (source.required) {
            watched.files.push_back(source.path);
        }
    }
    // Calendar files and folders are named by their paths (the other stores' by a prefix).
    for (const DRVCalendar& calendar : m_calendarArray) {
        const fs::path path(calendar.calID());
        std::error_code ec;
        if (!path.is_absolute()) continue;
        if (fs::is_directory(path, ec)) {
            watched.folders.push_back(path);
        } else {
            watched.files.push_back(path);
        }
    }
    m_watcher->watch(watched);
}

void DRVTableViewController::awakeFromNib() {
    // Nothing is ticked yet: a choice left from a run that did not quit cleanly goes, so that
    // Go and its status line start from what the table shows.
    storeCheckedCalendars();
    launchMessage();
    nc.addObserver(notifications::ProcessEvents, [this](const auto&) { processEvents(); });
    nc.addObserver(notifications::UpdateAttributes,
                   [this](const auto&) { updateAttributedDetails(); });
    nc.addObserver(notifications::OutputToPasteboard, [this](const auto&) { sendToPasteboard(); });
    // The preferences may have taken the desktop store in or out.
    nc.addObserver(notifications::PreferencePaneClosed, [this](const auto&) {
        if (desktopStoreWanted() != m_usesDesktopStore) refreshCalendars(this);
    });
}

void DRVTableViewController::refreshCalendars(QObject*) {
    readCalendars(true, AfterListing::ShowChoice);
}

void DRVTableViewController::showSourceProblems() {
    QStringList lines;
    for (const SourceProblem& problem : m_problems) lines << shownProblem(problem);
    if (m_listIncompleteFrom) lines << shownCutMessage(*m_listIncompleteFrom);
    QLabel* label = m_window.sourceProblemsLabel();
    label->setText(lines.join(u'\n'));
    label->setVisible(!lines.isEmpty());
    QStringList notices;
    bool desktopStoreMissing = false;
    for (const std::string& notice : m_notices) {
        const ShownNotice shown = shownNotice(notice);
        if (!shown.desktopStore) {
            notices << shown.text;
            continue;
        }
        // Said once while the store stays missing; its own words go to the error output.
        desktopStoreMissing = true;
        if (!m_desktopStoreMissingTold) showPassingNotice(shown.text, notice);
    }
    m_desktopStoreMissingTold = desktopStoreMissing;
    m_storeNoticeLabel->setText(notices.join(u' '));
    m_storeNoticeLabel->setVisible(!notices.isEmpty());
}

void DRVTableViewController::showPassingNotice(const QString& text, const std::string& detail) {
    m_passingNoticeLabel->setText(text);
    m_passingNoticeLabel->show();
    m_passingNoticeTimer->start();
    qInfo("dorvane: %s", detail.c_str());
}

}  // namespace dorvane
