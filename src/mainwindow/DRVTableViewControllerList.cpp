// The list workflow: the list of the ticked calendars made on the worker, the output view's
// documents, a narrowing by location, a rebuild of the display lines and the copy Go makes.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTableView>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "calendar/CombinedCalendarStore.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/EntrySearch.h"
#include "calendar/ProgressMeter.h"
#include "mainwindow/BusyPanel.h"
#include "mainwindow/ClipboardData.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StoreWorker.h"
#include "mainwindow/StyledTextDocument.h"
#include "output/DRVAttributedDetails.h"
#include "output/OutputFormatter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyleSettings.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {

namespace {

// How far a list is when its events are read and expanded, and when they are processed: the
// busy bar shows the reading up to the first, the view's document from the second on.
constexpr double kEventsReadAt = 0.5;
constexpr double kProcessedAt = 0.6;

// The records whose location is one of `locations` and whose event holds `search` (any, for an
// empty one), in record order.
DRVFinalEventList recordsShown(const DRVFinalEventList& records,
                               const std::unordered_set<std::string>& locations,
                               const std::string& search) {
    EntrySearch searching(search);
    DRVFinalEventList found;
    for (const auto& record : records) {
        if (!locations.contains(record->evLocation())) continue;
        if (searching.matchesEverything() || searching.matches(*record)) found.push_back(record);
    }
    return found;
}

// For a search that narrows (a text that is not empty), the records of each location whose
// event holds it; none otherwise.
std::optional<std::unordered_map<std::string, std::int64_t>> countsOfSearch(
    const DRVFinalEventList& records, const std::string& search) {
    EntrySearch searching(search);
    if (searching.matchesEverything()) return std::nullopt;
    std::unordered_map<std::string, std::int64_t> counts;
    for (const auto& record : records) {
        if (searching.matches(*record)) ++counts[record->evLocation()];
    }
    return counts;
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

}  // namespace

// A list the worker made, for the GUI thread: the records and locations, and the document of
// the records of the locations that were ticked when it was asked.
struct DRVTableViewController::MadeList {
    DRVProcessedEvents processed;
    std::vector<SourceProblem> problems;
    LocationNames untickedWhenAsked;
    // What the document shows; it is left out when a document the window keeps shows that.
    ShownList shows;
    // The counts of the locations for the search, when it narrows.
    std::optional<LocationCounts> searchCounts;
    DocumentHandover document;
    // Or, for a list that differs from the document shown in a few lines, the edit that turns
    // that document into the one numbered `edited`.
    std::optional<DocumentEdit> edit;
    std::uint64_t edited = 0;
};

void DRVTableViewController::processEvents() { requestList(false); }

void DRVTableViewController::requestList(bool keepLocationTicks) {
    const std::uint64_t request = ++m_listRequest;
    m_listPending = true;
    // The worker reads a copy of the settings: the person may change them meanwhile.
    std::shared_ptr<const SettingsStore> settings = m_settings.snapshot();
    auto made = std::make_shared<MadeList>();
    if (keepLocationTicks) made->untickedWhenAsked = untickedLocationNames();
    made->shows.search = m_search;
    postStoreWork(
        tr("Reading events…"),
        [this, request, settings, made, keepLocationTicks, font = m_window.outputView()->font(),
         environment = environmentGeneration(), kept = keptDocuments(),
         shownDocument = DocumentEdits::numberOf(m_shownDocument),
         worker = m_worker.get()]() -> std::function<void()> {
            const auto superseded = [&] {
                return request != m_listRequest || !m_store || worker->stopping();
            };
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
            made->searchCounts = countsOfSearch(records, made->shows.search);
            if (std::find(kept.begin(), kept.end(), made->shows) == kept.end()) {
                OutputFormatter formatter(*settings);
                const bool narrowed =
                    !made->untickedWhenAsked.empty() || made->searchCounts.has_value();
                const StyledText& text = formatter.makeTheListWithEvents(
                    narrowed ? recordsShown(records, made->shows.shown, made->shows.search)
                             : records);
                DocumentEdits::Next next = m_documentEdits.next(shownDocument, text, font);
                if (next.edit) {
                    made->edit = std::move(next.edit);
                    made->edited = next.number;
                } else {
                    made->document =
                        makeDocument(text, font, meter.part(kProcessedAt, 1.0), next.number);
                }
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
    const bool sameSearch = made.shows.search == m_search;
    if (sameSearch) m_searchCounts = std::move(made.searchCounts);
    reloadTable(m_locationTableView);
    if (narrowed) filterLocations();
    if (unticked == made.untickedWhenAsked && sameSearch) {
        ++m_viewRequest;
        if (made.document) {
            showDocument(std::move(*made.document), std::move(made.shows));
        } else if (made.edit) {
            // The document shown changed since the edit was made: the list is made whole.
            if (!editShownDocument(*made.edit, made.edited, std::move(made.shows)))
                requestView(false);
        } else if (!showKeptDocument(made.shows)) {
            requestView(false);
        }
    } else {
        // A location was clicked, or the search changed, while the list was made: the view
        // follows them now.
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
         shows = ShownList{m_recordsMadeBy, tickedLocationNames(), m_search},
         rebuild = m_rebuildLines,
         settings = std::shared_ptr<const SettingsStore>(m_settings.snapshot()),
         font = m_window.outputView()->font(), worker = m_worker.get()]() -> std::function<void()> {
            if (request != m_viewRequest && !(rebuild && request == m_rebuildRequest)) return {};
            auto rebuilt = std::make_shared<DRVFinalEventList>(
                rebuild ? withNewDisplayLines(records, *settings) : DRVFinalEventList{});
            DocumentHandover document;
            auto counts = std::make_shared<std::optional<LocationCounts>>();
            if (request == m_viewRequest) {
                const DRVFinalEventList& lines = rebuild ? *rebuilt : records;
                *counts = countsOfSearch(lines, shows.search);
                OutputFormatter formatter(*settings);
                const StyledText& text =
                    formatter.makeTheListWithEvents(recordsShown(lines, shows.shown, shows.search));
                document = makeDocument(text, font, worker->progressReporter(),
                                        m_documentEdits.next(0, text, font).number);
            }
            return [this, request, basis, rebuild, rebuilt, document, shows, counts] {
                // Dropped when the records of a newer list are shown.
                if (basis != m_listShown) return;
                if (rebuild && m_rebuildLines && request == m_rebuildRequest) {
                    m_finalEventArray = std::move(*rebuilt);
                    m_rebuildLines = false;
                    // Lines made anew are no list the worker remembers.
                    m_recordsMadeBy = 0;
                }
                if (document && request == m_viewRequest) {
                    m_searchCounts = std::move(*counts);
                    reloadTable(m_locationTableView);
                    showDocument(std::move(*document), rebuild || shows.made == 0
                                                           ? std::nullopt
                                                           : std::optional<ShownList>(shows));
                }
                copyIfAsked();
            };
        });
}

DRVTableViewController::DocumentHandover DRVTableViewController::makeDocument(
    const StyledText& text, const QFont& font, const QueryProgress& progress,
    std::uint64_t number) {
    std::unique_ptr<QTextDocument> document =
        StyledTextDocument::make(text, font, [&progress](std::size_t done, std::size_t total) {
            if (progress && total > 0) {
                progress(static_cast<double>(done) / static_cast<double>(total));
            }
        });
    DocumentEdits::setNumber(*document, number);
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

bool DRVTableViewController::editShownDocument(const DocumentEdit& edit, std::uint64_t number,
                                               ShownList shows) {
    if (!m_shownDocument || !DocumentEdits::apply(*m_shownDocument, edit, number)) return false;
    m_shownList = std::move(shows);
    if (m_keptDocument) {
        // A list is shown: the one kept can no longer be asked again as it was.
        m_keptDocument->setParent(nullptr);
        m_worker->dispose(std::exchange(m_keptDocument, nullptr).data());
        m_keptList.reset();
    }
    return true;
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
    if (m_rebuildLines || !std::exchange(m_copyWhenListed, false)) return;
    if (std::optional<QString> whyNot = copyNow())
        finishCopy(CopyOutcome::notMade(std::move(*whyNot)));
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

std::optional<QString> DRVTableViewController::sendToPasteboard(CopyFinished finished) {
    // A newer Go takes the place of one still waiting.
    m_copyFinished = std::move(finished);
    m_copyAsked = true;
    std::optional<QString> whyNot = copyNow();
    if (whyNot) {
        m_copyAsked = false;
        m_copyFinished = {};
    }
    showBusyMessage();
    return whyNot;
}

void DRVTableViewController::cancelCopy() {
    if (!m_copyAsked) return;
    ++m_copyRequest;  // a copy being made is not put on the clipboard
    m_copyWhenListed = false;
    finishCopy(CopyOutcome::cancelledByEsc());
}

void DRVTableViewController::finishCopy(const CopyOutcome& outcome) {
    m_copyAsked = false;
    showBusyMessage();
    if (CopyFinished finished = std::exchange(m_copyFinished, {})) finished(outcome);
}

std::optional<QString> DRVTableViewController::copyNow() {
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
    postStoreWork(
        tr("Copying the list…"),
        [this, request, records = m_finalEventArray, shown = std::move(shown), search = m_search,
         outputType = m_settings.integerForKey(keys::OutputType),
         settings = std::shared_ptr<const SettingsStore>(
             m_settings.snapshot())]() -> std::function<void()> {
            if (request != m_copyRequest) return {};
            const DRVFinalEventList copied = recordsShown(records, shown, search);
            if (copied.empty()) {
                return [this, request, search] {
                    if (request != m_copyRequest) return;
                    finishCopy(CopyOutcome::notMade(tr("no event of the list holds \u201c%1\u201d")
                                                        .arg(QString::fromStdString(search))));
                };
            }
            auto data = std::make_shared<std::unique_ptr<QMimeData>>(
                clipboardData(outputType, *settings, copied));
            (*data)->moveToThread(QCoreApplication::instance()->thread());
            return [this, request, data] {
                if (request != m_copyRequest) return;
                QGuiApplication::clipboard()->setMimeData(data->release());
                finishCopy(CopyOutcome::onClipboard());
            };
        });
    return std::nullopt;
}

void DRVTableViewController::showBusyMessage() {
    QString message = m_busyMessage;
    if (m_copyAsked) {
        message += u'\n' + tr("Go: the list goes to the clipboard once it is made. Esc cancels.");
    }
    m_busyPanel->setMessage(message);
    m_cancelCopyShortcut->setEnabled(m_copyAsked);
}

}  // namespace dorvane
