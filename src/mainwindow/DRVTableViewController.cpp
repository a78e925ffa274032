#include "mainwindow/DRVTableViewController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <unordered_set>

#include "calendar/CalendarSources.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/IcsCalendarStore.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RecordTableModel.h"
#include "mainwindow/StyledTextDocument.h"
#include "output/DRVAttributedDetails.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyleSettings.h"
#include "ui_MainWindow.h"

namespace dorvane {

namespace fs = std::filesystem;

namespace {

const QString kBox = QStringLiteral("box");

// Shows in the status bar, with a wait cursor, that calendars are being read; the window
// cannot answer meanwhile, since everything runs on the main thread.
class BusyState {
public:
    BusyState(QStatusBar* bar, const QString& message) : m_bar(bar) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bar->showMessage(message);
        m_bar->repaint();
    }
    ~BusyState() {
        m_bar->clearMessage();
        QApplication::restoreOverrideCursor();
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    QStatusBar* m_bar;
};

bool ticked(const auto& record) { return record.box() == 1; }

}  // namespace

DRVTableViewController::DRVTableViewController(SettingsStore& settings, NotificationCenter& center,
                                               MainWindow& window,
                                               std::vector<fs::path> explicitSources,
                                               QObject* parent)
    : QObject(parent),
      m_settings(settings),
      nc(center),
      m_window(window),
      m_explicitSources(std::move(explicitSources)) {
    Ui::MainWindow& ui = window.ui();
    outputView = ui.outputTextEdit;
    m_calendarTableView = ui.calendarTable;
    m_locationTableView = ui.locationTable;
    m_allButton = ui.allButton;
    m_sourceProblemsLabel = ui.sourceProblemsLabel;
    QPalette palette = m_sourceProblemsLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(176, 0, 32));
    m_sourceProblemsLabel->setPalette(palette);

    openStore();
    {
        const BusyState busy(ui.statusBar, QStringLiteral("Reading calendars…"));
        m_calendarArray = calStoreAccess->fetchAllCalendars();
        evs->readAllSources();
    }
    showSourceProblems();
    m_allButtonState = 1;

    m_calendarModel = new RecordTableModel(
        *ui.calendarTable, *this,
        {{kBox, QString()}, {QStringLiteral("calendar"), QStringLiteral("Calendar")}}, this);
    m_locationModel =
        new RecordTableModel(*ui.locationTable, *this,
                             {{kBox, QString()},
                              {QStringLiteral("eventLocation"), QStringLiteral("Location")},
                              {QStringLiteral("eventCount"), QStringLiteral("Count")}},
                             this);
    for (auto [table, model] : {std::pair{ui.calendarTable, m_calendarModel},
                                std::pair{ui.locationTable, m_locationModel}}) {
        table->setModel(model);
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        // No sort order until the user clicks a heading: the rows keep the store's order.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        table->setSortingEnabled(true);
    }
    ui.locationTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    connect(ui.allButton, &QPushButton::clicked, this, [this] { allButtonClicked(m_allButton); });
    connect(ui.refreshButton, &QPushButton::clicked, this,
            [this, &ui] { refreshCalendars(ui.refreshButton); });
    connect(ui.refreshCalendarsAction, &QAction::triggered, this,
            [this, &ui] { refreshCalendars(ui.refreshCalendarsAction); });
    connect(ui.addCalendarFileAction, &QAction::triggered, this,
            [this, &ui] { addCalendarFile(ui.addCalendarFileAction); });
    connect(ui.addCalendarFolderAction, &QAction::triggered, this,
            [this, &ui] { addCalendarFolder(ui.addCalendarFolderAction); });
}

DRVTableViewController::~DRVTableViewController() = default;

void DRVTableViewController::openStore() {
    calStoreAccess.reset();
    evs =
        std::make_unique<IcsCalendarStore>(CalendarSources::resolve(m_settings, m_explicitSources));
    calStoreAccess = std::make_unique<DRVCalendarStoreAccess>(*evs, m_settings);
}

void DRVTableViewController::awakeFromNib() {
    launchMessage();
    nc.addObserver(notifications::ProcessEvents, [this](const auto&) { processEvents(); });
    nc.addObserver(notifications::UpdateAttributes,
                   [this](const auto&) { updateAttributedDetails(); });
    nc.addObserver(notifications::OutputToPasteboard, [this](const auto&) { sendToPasteboard(); });
}

void DRVTableViewController::processEvents() {
    {
        const BusyState busy(m_window.ui().statusBar, QStringLiteral("Reading events…"));
        evProcessor =
            std::make_unique<DRVEventProcessor>(calStoreAccess->fetchNeededEvents(), m_settings);
        DRVProcessedEvents processed = evProcessor->fetchLocations();
        m_eventLocationArray = std::move(processed.finalLocationArray);
        m_finalEventArray = std::move(processed.finalEventArray);
        m_listIncompleteFrom = processed.incompleteFrom;
    }
    showSourceProblems();
    reloadTable(m_locationTableView);
    processEventOutputFrom(m_finalEventArray);
}

void DRVTableViewController::processEventOutputFrom(const DRVFinalEventList& events) {
    outForm = std::make_unique<OutputFormatter>(m_settings);
    outputText(outForm->makeTheListWithEvents(events));
}

void DRVTableViewController::outputText(const StyledText& text) {
    StyledTextDocument::fill(*outputView->document(), text);
}

void DRVTableViewController::launchMessage() {
    TextAttributes attributes;
    attributes.font = fontFromSettings(m_settings, keys::dateFont, keys::dateFontSize);
    attributes.color =
        colorFromSettings(m_settings, keys::dateColor).value_or(Color{255, 0, 0, 255});
    outputText(StyledText("\rSelect Some Calendars To Get Started", attributes));
}

void DRVTableViewController::updateAttributedDetails() {
    if (m_finalEventArray.empty()) return;
    attDetails = std::make_unique<DRVAttributedDetails>(m_settings);
    for (const auto& record : m_finalEventArray) {
        record->assignEventDisplayLine(attDetails->displayTextFrom(*record),
                                       attDetails->sharedAttributes());
    }
    processEventOutputFrom(recordsOfTickedLocations());
}

void DRVTableViewController::sendToPasteboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    outForm = std::make_unique<OutputFormatter>(m_settings);
    const std::int64_t outputType = m_settings.integerForKey(keys::OutputType);
    const DRVFinalEventList records = recordsOfTickedLocations();

    auto* item = new QMimeData;
    if (outputType == 1) {
        // The markup itself, for pasting into a page's source.
        item->setText(QString::fromStdString(outForm->prepareHTMLOutputWithEvents(records)));
    } else if (outputType == 0) {
        item->setText(StyledTextDocument::plainText(outForm->makeTheListWithEvents(records)));
    } else {
        const StyledText& list = outForm->makeTheListWithEvents(records);
        item->setHtml(QString::fromStdString(StyledHtmlWriter::document(list)));
        const QByteArray rtf = QByteArray::fromStdString(RtfWriter::document(list));
        item->setData(QStringLiteral("text/rtf"), rtf);
        item->setData(QStringLiteral("application/rtf"), rtf);
        item->setText(StyledTextDocument::plainText(list));
    }
    clipboard->setMimeData(item);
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
    m_checkedCalendars.clear();
    std::copy_if(m_calendarArray.begin(), m_calendarArray.end(),
                 std::back_inserter(m_checkedCalendars), ticked<DRVCalendar>);
    TextList identifiers;
    for (const DRVCalendar& calendar : m_checkedCalendars) identifiers.push_back(calendar.calID());
    m_settings.setObject(identifiers, keys::CurrentCalendars);
    nc.postNotificationName(notifications::CalendarTableClicked);
    if (!m_checkedCalendars.empty()) {
        processEvents();
    } else {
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
    if (m_allButton) {
        m_allButton->setText(box == 1 ? QStringLiteral("De-Select All")
                                      : QStringLiteral("Select All"));
    }
    applyLocationFilter();
    reloadTable(m_locationTableView);
}

void DRVTableViewController::applyLocationFilter() {
    m_filteredLocations.clear();
    for (const auto& location : m_eventLocationArray) {
        if (ticked(*location)) m_filteredLocations.push_back(location);
    }
    processEventOutputFrom(recordsOfTickedLocations());
}

DRVFinalEventList DRVTableViewController::recordsOfTickedLocations() const {
    std::unordered_set<std::string> shown;
    for (const auto& location : m_eventLocationArray) {
        if (ticked(*location)) shown.insert(location->location());
    }
    DRVFinalEventList records;
    for (const auto& record : m_finalEventArray) {
        if (shown.contains(record->evLocation())) records.push_back(record);
    }
    return records;
}

void DRVTableViewController::refreshCalendars(QObject*) {
    {
        const BusyState busy(m_window.ui().statusBar, QStringLiteral("Reading calendars…"));
        m_calendarArray = calStoreAccess->fetchAllCalendars();
        evs->readAllSources();
    }
    showSourceProblems();
    reloadTable(m_calendarTableView);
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
    for (const SourceProblem& problem : evs->problems()) {
        lines << QString::fromStdString(problem.describe());
    }
    if (m_listIncompleteFrom) {
        lines << QString::fromStdString(DRVEventProcessor::cutMessage(*m_listIncompleteFrom));
    }
    m_sourceProblemsLabel->setText(lines.join(u'\n'));
    m_sourceProblemsLabel->setVisible(!lines.isEmpty());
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
    openStore();
    refreshCalendars(this);
}

void DRVTableViewController::addCalendarFile(QObject*) {
    const QStringList files =
        QFileDialog::getOpenFileNames(&m_window, QStringLiteral("Add Calendar File"), QString(),
                                      QStringLiteral("Calendar files (*.ics);;All files (*)"));
    std::vector<fs::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdString());
    if (!paths.empty()) addCalendarSources(paths);
}

void DRVTableViewController::addCalendarFolder(QObject*) {
    const QString folder =
        QFileDialog::getExistingDirectory(&m_window, QStringLiteral("Add Calendar Folder"));
    if (!folder.isEmpty()) addCalendarSources({fs::path(folder.toStdString())});
}

}  // namespace dorvane
