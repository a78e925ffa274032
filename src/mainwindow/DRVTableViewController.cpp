#include "mainwindow/DRVTableViewController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "calendar/CalendarSources.h"
#include "calendar/CombinedCalendarStore.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ProgressMeter.h"
#include "mainwindow/BusyPanel.h"
#include "mainwindow/CalendarWatcher.h"
#include "mainwindow/ClipboardData.h"
#include "mainwindow/FileDialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RecordTableModel.h"
#include "mainwindow/StoreWorker.h"
#include "mainwindow/StyledTextDocument.h"
#include "output/DRVAttributedDetails.h"
#include "output/OutputFormatter.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyleSettings.h"
#include "platform/TimeAndLocale.h"
#if DORVANE_HAVE_CALDAV
#include "calendar/caldav/Account.h"
#endif

namespace dorvane {

namespace fs = std::filesystem;

namespace {

const QString kBox = QStringLiteral("box");

// How far a list is when its events are read and expanded, and when they are processed: the
// busy bar shows the reading up to the first, the view's document from the second on.
constexpr double kEventsReadAt = 0.5;
constexpr double kProcessedAt = 0.6;

// The CalDAV accounts whose local copies are listed beside the other calendars.
std::filesystem::path calDavAccountsFile(const SettingsStore& settings) {
#if DORVANE_HAVE_CALDAV
    return caldav::AccountsFile::besideSettings(settings.file());
#else
    (void)settings;
    return {};
#endif
}

bool ticked(const auto& record) { return record.box() == 1; }

// The records whose location is one of `locations`, in record order.
DRVFinalEventList recordsAt(const DRVFinalEventList& records,
                            const std::unordered_set<std::string>& locations) {
    DRVFinalEventList found;
    for (const auto& record : records) {
        if (locations.contains(record->evLocation())) found.push_back(record);
    }
    return found;
}

// Copies of `records` with display lines made anew from `settings`; the records themselves
// stay as they are, since the window's thread may read them meanwhile.
DRVFinalEventList withNewDisplayLines(const DRVFinalEventList& records,
                                      const SettingsStore& settings) {
    DRVAttributedDetails details(settings);
    DRVFinalEventList rebuilt;
    rebuilt.reserve(records.size());
    for (const auto& record : records) {
        auto copy = std::make_shared<DRVFinalEvent>(*record);
        copy->assignEventDisplayLine(details.displayTextFrom(*copy), details.sharedAttributes());
        rebuilt.push_back(std::move(copy));
    }
    return rebuilt;
}

std::optional<QString> askWhichSource(const QStringList& sources, QWidget* parent) {
    bool chosen = false;
    const QString source = QInputDialog::getItem(
        parent, DRVTableViewController::tr("Remove Calendar Source"),
        DRVTableViewController::tr("Calendar file or folder to stop reading:"), sources, 0, false,
        &chosen);
    if (!chosen || source.isEmpty()) return std::nullopt;
    return source;
}

}  // namespace

// What the worker learnt of the calendars, for the GUI thread.
struct DRVTableViewController::CalendarListing {
    std::vector<DRVCalendar> calendars;
    std::vector<SourceProblem> problems;
    std::vector<std::string> notices;
};

// A list the worker made, for the GUI thread: the records and locations, and the document of
// the records of the locations that were ticked when it was asked.
struct DRVTableViewController::MadeList {
    DRVProcessedEvents processed;
    std::vector<SourceProblem> problems;
    LocationNames untickedWhenAsked;
    // What the document shows; it is left out when a document the window keeps shows that.
    ShownList shows;
    DocumentHandover document;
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
      m_desktopStoreAllowed(desktopStoreAllowed),
      m_sourceChooser(askWhichSource) {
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
    });
    m_watcher = new CalendarWatcher(50, 250, this);
    connect(m_watcher, &CalendarWatcher::changed, this,
            [this] { readCalendars(false, AfterListing::FollowChange); });

    readCalendars(true, AfterListing::Nothing);
    m_allButtonState = 1;

    m_calendarModel = new RecordTableModel(
        *m_calendarTableView, *this,
        {{kBox, QString()}, {QStringLiteral("calendar"), tr("Calendar")}}, this);
    m_locationModel = new RecordTableModel(*m_locationTableView, *this,
                                           {{kBox, QString()},
                                            {QStringLiteral("eventLocation"), tr("Location")},
                                            {QStringLiteral("eventCount"), tr("Count")}},
                                           this);
    for (auto [table, model] : {std::pair{m_calendarTableView.data(), m_calendarModel},
                                std::pair{m_locationTableView.data(), m_locationModel}}) {
        table->setModel(model);
        table->installEventFilter(this);
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        // No sort order until the user clicks a heading: the rows keep the store's order.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        table->setSortingEnabled(true);
    }
    m_locationTableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    MainWindow* w = &window;
    connect(w->allButton(), &QPushButton::clicked, this,
            [this, w] { allButtonClicked(w->allButton()); });
    connect(w->refreshButton(), &QPushButton::clicked, this,
            [this, w] { refreshCalendars(w->refreshButton()); });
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
    m_busyPanel->setMessage(message);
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
                   accounts = calDavAccountsFile(m_settings)]() -> std::function<void()> {
                      if (reopen || !m_store) {
                          m_store.reset();
                          m_store = CombinedCalendarStore::open(sources, desktop, accounts);
                      }
                      if (request != m_calendarsRequest) return {};
                      auto listing = std::make_shared<CalendarListing>();
                      for (const StoreCalendar& calendar : m_store->calendarsForEntityType()) {
                          listing->calendars.emplace_back(calendar);
                      }
                      m_store->readAllSources();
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
        if (ticked(calendar)) chosen.insert(calendar.calID());
    }
    const std::vector<DRVCalendar> before = m_checkedCalendars;
    m_calendarArray = std::move(listing.calendars);
    for (DRVCalendar& calendar : m_calendarArray) {
        if (chosen.contains(calendar.calID())) calendar.swapBoxStatus();  // read afresh, unticked
    }
    m_problems = std::move(listing.problems);
    m_notices = std::move(listing.notices);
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

void DRVTableViewController::processEvents() { requestList(false); }

void DRVTableViewController::requestList(bool keepLocationTicks) {
    const std::uint64_t request = ++m_listRequest;
    m_listPending = true;
    // The worker reads a copy of the settings: the person may change them meanwhile.
    std::shared_ptr<const SettingsStore> settings = m_settings.snapshot();
    auto made = std::make_shared<MadeList>();
    if (keepLocationTicks) made->untickedWhenAsked = untickedLocationNames();
    postStoreWork(
        tr("Reading events…"),
        [this, request, settings, made, keepLocationTicks, font = m_window.outputView()->font(),
         environment = environmentGeneration(), kept = keptDocuments(),
         worker = m_worker.get()]() -> std::function<void()> {
            const auto superseded = [&] { return request != m_listRequest || !m_store; };
            if (superseded()) return {};
            ProgressMeter meter(worker->progressReporter());
            ListMemo::Inputs inputs{DRVCalendarStoreAccess(*m_store, *settings)
                                        .fetchNeededEvents(meter.part(0.0, kEventsReadAt)),
                                    settings, font, environment};
            if (superseded()) return {};
            if (m_listMemo.holds(inputs)) {
                made->processed = m_listMemo.processed();
            } else {
                // The memo keeps the events: they go through the processor and come back.
                DRVEventProcessor processor(std::move(inputs.events), *settings);
                made->processed = processor.fetchLocations();
                inputs.events = std::move(processor).takeRawEvents();
                m_listMemo.remember(request, std::move(inputs), made->processed);
            }
            if (superseded()) return {};
            meter.reach(kProcessedAt);
            const DRVFinalEventList& records = made->processed.finalEventArray;
            made->shows.made = m_listMemo.made();
            for (const auto& location : made->processed.finalLocationArray) {
                if (!made->untickedWhenAsked.contains(location->location())) {
                    made->shows.shown.insert(location->location());
                }
            }
            if (std::find(kept.begin(), kept.end(), made->shows) == kept.end()) {
                OutputFormatter formatter(*settings);
                made->document = makeDocument(
                    formatter.makeTheListWithEvents(made->untickedWhenAsked.empty()
                                                        ? records
                                                        : recordsAt(records, made->shows.shown)),
                    font, meter.part(kProcessedAt, 1.0));
            }
            made->problems = m_store->problems();
            return [this, request, made, keepLocationTicks] {
                listMade(request, *made, keepLocationTicks);
            };
        });
}

void DRVTableViewController::listMade(std::uint64_t request, MadeList& made,
                                      bool keepLocationTicks) {
    if (request != m_listRequest) return;  // superseded by a newer list or the start message
    m_listPending = false;
    // The list was made with the newest settings: a rebuild asked before is done with it.
    m_rebuildLines = false;
    m_listShown = request;
    m_recordsMadeBy = made.shows.made;
    DRVProcessedEvents& processed = made.processed;
    const LocationNames unticked = keepLocationTicks ? untickedLocationNames() : LocationNames{};
    bool narrowed = false;
    for (const auto& location : processed.finalLocationArray) {
        if (unticked.contains(location->location())) {
            location->setBox(0);
            narrowed = true;
        }
    }
    m_eventLocationArray = std::move(processed.finalLocationArray);
    // The former records are freed on the worker: many thousand take a while.
    m_worker->dispose([former = std::make_shared<DRVFinalEventList>(std::move(m_finalEventArray))] {
        former->clear();
    });
    m_finalEventArray = std::move(processed.finalEventArray);
    m_listIncompleteFrom = processed.incompleteFrom;
    m_problems = std::move(made.problems);
    showSourceProblems();
    reloadTable(m_locationTableView);
    if (narrowed) filterLocations();
    if (unticked == made.untickedWhenAsked) {
        ++m_viewRequest;
        if (made.document) {
            showDocument(std::move(*made.document), std::move(made.shows));
        } else if (!showKeptDocument(made.shows)) {
            requestView(false);
        }
    } else {
        // A location was clicked while the list was made: the view follows the ticks now.
        requestView(false);
    }
    copyIfAsked();
}

void DRVTableViewController::requestView(bool rebuildLines) {
    m_rebuildLines = m_rebuildLines || rebuildLines;
    const std::uint64_t request = ++m_viewRequest;
    // While a rebuild is not shown, every view rebuilds, so the newest one brings it.
    if (m_rebuildLines) m_rebuildRequest = request;
    postStoreWork(
        tr("Making the list…"),
        [this, request, basis = m_listShown, records = m_finalEventArray,
         shows = ShownList{m_recordsMadeBy, tickedLocationNames()}, rebuild = m_rebuildLines,
         settings = std::shared_ptr<const SettingsStore>(m_settings.snapshot()),
         font = m_window.outputView()->font(), worker = m_worker.get()]() -> std::function<void()> {
            if (request != m_viewRequest && !(rebuild && request == m_rebuildRequest)) return {};
            auto rebuilt = std::make_shared<DRVFinalEventList>(
                rebuild ? withNewDisplayLines(records, *settings) : DRVFinalEventList{});
            DocumentHandover document;
            if (request == m_viewRequest) {
                document = makeDocument(OutputFormatter(*settings).makeTheListWithEvents(
                                            recordsAt(rebuild ? *rebuilt : records, shows.shown)),
                                        font, worker->progressReporter());
            }
            return [this, request, basis, rebuild, rebuilt, document, shows] {
                // Dropped when the records of a newer list are shown.
                if (basis != m_listShown) return;
                if (rebuild && m_rebuildLines && request == m_rebuildRequest) {
                    m_finalEventArray = std::move(*rebuilt);
                    m_rebuildLines = false;
                    // Lines made anew are no list the worker remembers.
                    m_recordsMadeBy = 0;
                }
                if (document && request == m_viewRequest) {
                    showDocument(std::move(*document), rebuild || shows.made == 0
                                                           ? std::nullopt
                                                           : std::optional<ShownList>(shows));
                }
                copyIfAsked();
            };
        });
}

DRVTableViewController::DocumentHandover DRVTableViewController::makeDocument(
    const StyledText& text, const QFont& font, const QueryProgress& progress) {
    std::unique_ptr<QTextDocument> document =
        StyledTextDocument::make(text, font, [&progress](std::size_t done, std::size_t total) {
            if (progress && total > 0) {
                progress(static_cast<double>(done) / static_cast<double>(total));
            }
        });
    // Handed to the thread of the view, which takes it over.
    document->moveToThread(QCoreApplication::instance()->thread());
    return std::make_shared<std::unique_ptr<QTextDocument>>(std::move(document));
}

void DRVTableViewController::showDocument(std::unique_ptr<QTextDocument> document,
                                          std::optional<ShownList> shows) {
    // This layout lays out the lines in sight only, when they are painted: a list of many
    // thousand entries is shown as fast as a short one.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    putInView(document.release(), std::move(shows));
}

bool DRVTableViewController::showKeptDocument(const ShownList& shows) {
    if (m_shownDocument && m_shownList == shows) return true;
    if (!m_keptDocument || m_keptList != shows) return false;
    putInView(std::exchange(m_keptDocument, nullptr), shows);
    m_keptList.reset();
    return true;
}

void DRVTableViewController::putInView(QTextDocument* document, std::optional<ShownList> shows) {
    QPlainTextEdit* view = m_window.outputView();
    document->setParent(view);
    view->setDocument(document);
    QTextDocument* former = std::exchange(m_shownDocument, document);
    m_shownList = std::move(shows);
    // Freed on the worker: a long document takes a while.
    const auto dispose = [this](QTextDocument* gone) {
        gone->setParent(nullptr);
        m_worker->dispose(gone);
    };
    if (m_shownList && m_keptDocument) {
        // A list is shown: the one kept can no longer be asked again as it was.
        dispose(std::exchange(m_keptDocument, nullptr));
        m_keptList.reset();
    }
    if (former && former != document) dispose(former);
}

void DRVTableViewController::keepShownList() {
    if (!m_shownDocument || !m_shownList) return;
    if (m_keptDocument) {
        m_keptDocument->setParent(nullptr);
        m_worker->dispose(m_keptDocument.data());
    }
    m_keptDocument = std::exchange(m_shownDocument, nullptr);
    m_keptList = std::exchange(m_shownList, std::nullopt);
}

std::vector<DRVTableViewController::ShownList> DRVTableViewController::keptDocuments() const {
    std::vector<ShownList> kept;
    if (m_shownDocument && m_shownList) kept.push_back(*m_shownList);
    if (m_keptDocument && m_keptList) kept.push_back(*m_keptList);
    return kept;
}

void DRVTableViewController::copyIfAsked() {
    if (!m_rebuildLines && std::exchange(m_copyWhenListed, false)) sendToPasteboard();
}

DRVTableViewController::LocationNames DRVTableViewController::tickedLocationNames() const {
    LocationNames names;
    for (const auto& location : m_eventLocationArray) {
        if (ticked(*location)) names.insert(location->location());
    }
    return names;
}

DRVTableViewController::LocationNames DRVTableViewController::untickedLocationNames() const {
    LocationNames names;
    for (const auto& location : m_eventLocationArray) {
        if (!ticked(*location)) names.insert(location->location());
    }
    return names;
}

void DRVTableViewController::outputText(const StyledText& text) {
    ++m_viewRequest;  // a view still being made is not shown
    // The list it takes the place of is kept, for when the same list is asked again.
    keepShownList();
    showDocument(StyledTextDocument::make(text, m_window.outputView()->font()));
}

void DRVTableViewController::launchMessage() {
    TextAttributes attributes;
    attributes.font = fontFromSettings(m_settings, dateFontKeys);
    attributes.color =
        colorFromSettings(m_settings, keys::dateColor).value_or(Color{255, 0, 0, 255});
    outputText(
        StyledText("\r" + tr("Select Some Calendars To Get Started").toStdString(), attributes));
}

void DRVTableViewController::updateAttributedDetails() {
    // A list on its way was made with the former settings: it is made again.
    if (m_listPending) {
        requestList(true);
        return;
    }
    if (m_finalEventArray.empty()) return;
    requestView(true);
}

std::optional<QString> DRVTableViewController::sendToPasteboard() {
    // Go copies the lines the view is about to show.
    if ((m_listPending && !m_checkedCalendars.empty()) || m_rebuildLines) {
        m_copyWhenListed = true;
        return std::nullopt;
    }
    // Every location tallied has entries: with one ticked, there is something to copy.
    LocationNames shown = tickedLocationNames();
    if (m_finalEventArray.empty() || shown.empty()) {
        if (m_checkedCalendars.empty()) return tr("no calendar is ticked");
        if (m_settings.integerArrayForKey(keys::weekdayMasterArray).empty()) {
            return tr("every weekday is unticked");
        }
        if (m_finalEventArray.empty()) {
            return tr(
                "the ticked calendars have no event in the date range on the ticked "
                "weekdays");
        }
        return tr("every location is unticked");
    }
    // A long list takes a while to format three ways: that is done on the worker.
    const std::uint64_t request = ++m_copyRequest;
    postStoreWork(tr("Copying the list…"),
                  [this, request, records = m_finalEventArray, shown = std::move(shown),
                   outputType = m_settings.integerForKey(keys::OutputType),
                   settings = std::shared_ptr<const SettingsStore>(
                       m_settings.snapshot())]() -> std::function<void()> {
                      if (request != m_copyRequest) return {};
                      OutputFormatter formatter(*settings);
                      auto data = std::make_shared<std::unique_ptr<QMimeData>>(
                          clipboardData(outputType, formatter, recordsAt(records, shown)));
                      (*data)->moveToThread(QCoreApplication::instance()->thread());
                      return [this, request, data] {
                          if (request == m_copyRequest) {
                              QGuiApplication::clipboard()->setMimeData(data->release());
                          }
                      };
                  });
    return std::nullopt;
}

void DRVTableViewController::reloadTable(QTableView* table) {
    if (table == m_calendarTableView)
        m_calendarModel->reload();
    else if (table == m_locationTableView)
        m_locationModel->reload();
}

void DRVTableViewController::boxClicked(QTableView* table, int row) {
    if (table == m_calendarTableView)
        calendarTableSelected(row);
    else
        locationTableClicked(row);
}

void DRVTableViewController::calendarTableSelected(int row) {
    if (row < 0 || row >= static_cast<int>(m_calendarArray.size())) return;
    m_calendarArray[row].swapBoxStatus();
    reloadTable(m_calendarTableView);
    storeCheckedCalendars();
    showCheckedCalendars();
}

void DRVTableViewController::storeCheckedCalendars() {
    m_checkedCalendars.clear();
    std::copy_if(m_calendarArray.begin(), m_calendarArray.end(),
                 std::back_inserter(m_checkedCalendars), ticked<DRVCalendar>);
    TextList identifiers;
    for (const DRVCalendar& calendar : m_checkedCalendars) identifiers.push_back(calendar.calID());
    if (m_settings.stringArrayForKey(keys::CurrentCalendars) != identifiers) {
        m_settings.setObject(identifiers, keys::CurrentCalendars);
    }
}

void DRVTableViewController::showCheckedCalendars() {
    nc.postNotificationName(notifications::CalendarTableClicked);
    if (!m_checkedCalendars.empty()) {
        processEvents();
    } else {
        // A list still on its way is not shown.
        ++m_listRequest;
        m_listPending = false;
        m_copyWhenListed = false;
        launchMessage();
    }
}

void DRVTableViewController::locationTableClicked(int row) {
    if (row < 0 || row >= static_cast<int>(m_eventLocationArray.size())) return;
    m_eventLocationArray[row]->swapBoxStatus();
    reloadTable(m_locationTableView);
    applyLocationFilter();
}

void DRVTableViewController::allButtonClicked(QObject*) {
    const std::uint8_t box = m_allButtonState == 1 ? 0 : 1;
    for (const auto& location : m_eventLocationArray) location->setBox(box);
    m_allButtonState = box;
    m_window.allButton()->setText(box == 1 ? tr("De-Select &All") : tr("Select &All"));
    applyLocationFilter();
    reloadTable(m_locationTableView);
}

void DRVTableViewController::filterLocations() {
    m_filteredLocations.clear();
    for (const auto& location : m_eventLocationArray) {
        if (ticked(*location)) m_filteredLocations.push_back(location);
    }
}

void DRVTableViewController::applyLocationFilter() {
    filterLocations();
    requestView(false);
}

void DRVTableViewController::refreshCalendars(QObject*) {
    readCalendars(true, AfterListing::ShowChoice);
}

void DRVTableViewController::sortDescriptorsDidChange(QTableView* table, const QString& column,
                                                      Qt::SortOrder order) {
    QCollator collator;
    collator.setNumericMode(true);
    const auto text = [&collator](const std::string& a, const std::string& b) {
        return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
    };
    // Sorting is stable, so rows that compare equal keep their order.
    const auto sortBy = [order](auto& rows, auto compare) {
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            const int result = compare(a, b);
            return order == Qt::AscendingOrder ? result < 0 : result > 0;
        });
    };
    const auto number = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    if (table == m_calendarTableView) {
        if (column == kBox) {
            sortBy(m_calendarArray, [&](const DRVCalendar& a, const DRVCalendar& b) {
                return number(a.box(), b.box());
            });
        } else if (column == QLatin1String("calendar")) {
            sortBy(m_calendarArray, [&](const DRVCalendar& a, const DRVCalendar& b) {
                return text(a.title(), b.title());
            });
        }
        reloadTable(m_calendarTableView);
        return;
    }
    using Location = std::shared_ptr<DRVLocation>;
    if (column == kBox) {
        sortBy(m_eventLocationArray,
               [&](const Location& a, const Location& b) { return number(a->box(), b->box()); });
    } else if (column == QLatin1String("eventLocation")) {
        sortBy(m_eventLocationArray, [&](const Location& a, const Location& b) {
            return text(a->location(), b->location());
        });
    } else if (column == QLatin1String("eventCount")) {
        sortBy(m_eventLocationArray, [&](const Location& a, const Location& b) {
            return number(a->lCount(), b->lCount());
        });
    }
    reloadTable(m_locationTableView);
}

int DRVTableViewController::numberOfRowsInTableView(QTableView* table) const {
    if (table == m_calendarTableView) return static_cast<int>(m_calendarArray.size());
    return static_cast<int>(m_eventLocationArray.size());
}

QVariant DRVTableViewController::objectValueForTableColumn(QTableView* table, const QString& column,
                                                           int row) const {
    if (row < 0) return {};
    if (table == m_calendarTableView) {
        if (row >= static_cast<int>(m_calendarArray.size())) return {};
        const DRVCalendar& calendar = m_calendarArray[row];
        if (column == kBox) return int{calendar.box()};
        if (column == QLatin1String("calendar")) return QString::fromStdString(calendar.title());
        return {};
    }
    if (row >= static_cast<int>(m_eventLocationArray.size())) return {};
    const DRVLocation& location = *m_eventLocationArray[row];
    if (column == kBox) return int{location.box()};
    if (column == QLatin1String("eventLocation"))
        return QString::fromStdString(location.location());
    if (column == QLatin1String("eventCount")) return qlonglong{location.lCount()};
    return {};
}

void DRVTableViewController::showSourceProblems() {
    QStringList lines;
    for (const SourceProblem& problem : m_problems) {
        lines << QString::fromStdString(problem.describe());
    }
    if (m_listIncompleteFrom) {
        lines << QString::fromStdString(DRVEventProcessor::cutMessage(*m_listIncompleteFrom));
    }
    QLabel* label = m_window.sourceProblemsLabel();
    label->setText(lines.join(u'\n'));
    label->setVisible(!lines.isEmpty());
    QStringList notices;
    for (const std::string& notice : m_notices) notices << QString::fromStdString(notice);
    m_storeNoticeLabel->setText(notices.join(u' '));
    m_storeNoticeLabel->setVisible(!notices.isEmpty());
}

void DRVTableViewController::showNoCalendarsHelp() {
    QLabel* label = m_window.noCalendarsLabel();
    if (!m_calendarArray.empty()) {
        label->hide();
        return;
    }
    QStringList searched;
    const std::vector<CalendarSource> sources =
        CalendarSources::resolve(m_settings, m_explicitSources);
    const bool ownSources =
        !m_explicitSources.empty() || !m_settings.stringArrayForKey(keys::CalendarSources).empty();
    if (ownSources) {
        for (const CalendarSource& source : sources) {
            searched << QString::fromStdString(source.path.string());
        }
    } else {
        for (const fs::path& folder : CalendarSources::standardFolders()) {
            searched << QString::fromStdString(folder.string());
        }
    }
    label->setText(tr("No calendar found. Add a calendar file (.ics) or a folder of them with "
                      "File ▸ Add Calendar File… or File ▸ Add Calendar Folder….") +
                   u'\n' + tr("Searched:") + u'\n' + searched.join(u'\n'));
    label->show();
}

void DRVTableViewController::addCalendarSources(const std::vector<fs::path>& paths) {
    TextList stored = m_settings.stringArrayForKey(keys::CalendarSources);
    for (const fs::path& path : paths) {
        const fs::path absolute = fs::absolute(path).lexically_normal();
        if (std::find(stored.begin(), stored.end(), absolute.string()) == stored.end()) {
            stored.push_back(absolute.string());
        }
        if (!m_explicitSources.empty() &&
            std::find(m_explicitSources.begin(), m_explicitSources.end(), absolute) ==
                m_explicitSources.end()) {
            m_explicitSources.push_back(absolute);
        }
    }
    m_settings.setObject(stored, keys::CalendarSources);
    refreshCalendars(this);
}

void DRVTableViewController::removeCalendarSource(const fs::path& path) {
    TextList stored = m_settings.stringArrayForKey(keys::CalendarSources);
    std::erase(stored, path.string());
    std::erase(m_explicitSources, path);
    m_settings.setObject(stored, keys::CalendarSources);
    refreshCalendars(this);
}

void DRVTableViewController::setSourceChooser(SourceChooser chooser) {
    m_sourceChooser = chooser ? std::move(chooser) : SourceChooser(askWhichSource);
}

void DRVTableViewController::addCalendarFile(QObject*) {
    const QStringList files = FileDialog::instance().getOpenFileNames(
        &m_window, tr("Add Calendar File"), tr("Calendar files (*.ics);;All files (*)"));
    std::vector<fs::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdString());
    if (!paths.empty()) addCalendarSources(paths);
}

void DRVTableViewController::addCalendarFolder(QObject*) {
    const QString folder =
        FileDialog::instance().getExistingDirectory(&m_window, tr("Add Calendar Folder"));
    if (!folder.isEmpty()) addCalendarSources({fs::path(folder.toStdString())});
}

void DRVTableViewController::chooseCalendarSourceToRemove(QObject*) {
    QStringList sources;
    for (const std::string& source : m_settings.stringArrayForKey(keys::CalendarSources)) {
        sources << QString::fromStdString(source);
    }
    if (sources.isEmpty()) return;
    if (const std::optional<QString> chosen = m_sourceChooser(sources, &m_window)) {
        removeCalendarSource(fs::path(chosen->toStdString()));
    }
}

bool DRVTableViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == m_calendarTableView || watched == m_locationTableView)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) &&
            key->modifiers() == Qt::NoModifier) {
            auto* table = static_cast<QTableView*>(watched);
            const int row = table->currentIndex().row();
            if (row >= 0) boxClicked(table, row);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace dorvane
