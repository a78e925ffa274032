// The calendar and location tables: their rows and cells, sorting, and the tick boxes.
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <iterator>
#include <utility>

#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RecordTableModel.h"
#include "mainwindow/TickBoxDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace dorvane {

namespace {

// Identifies the tick box column wherever a column is passed by name: in the models, in sorting
// and in the cell values.
const QString kBox = QStringLiteral("box");

// Only the value 1 counts as ticked. Works for calendars and locations alike, as both have box().
bool ticked(const auto& record) { return record.box() == 1; }

}  // namespace

// The column names given to the models come back in objectValueForTableColumn and
// sortDescriptorsDidChange, which compare them as text. Renaming one here without changing it
// there leaves its cells empty and its heading without effect.
void DRVTableViewController::setUpTables() {
    m_calendarModel = new RecordTableModel(*m_calendarTableView, *this,
                                           {{kBox, QString()},
                                            {QStringLiteral("calendar"), tr("Calendar")},
                                            {QStringLiteral("source"), tr("Source")}},
                                           this);
    m_locationModel = new RecordTableModel(*m_locationTableView, *this,
                                           {{kBox, QString()},
                                            {QStringLiteral("eventLocation"), tr("Location")},
                                            {QStringLiteral("eventCount"), tr("Count")}},
                                           this);
    for (auto [table, model] : {std::pair{m_calendarTableView.data(), m_calendarModel},
                                std::pair{m_locationTableView.data(), m_locationModel}}) {
        // The model goes in before the header is set up, because the header has no sections to
        // give a resize mode until the model supplies columns.
        table->setModel(model);
        table->setItemDelegate(new TickBoxDelegate(table));
        // Sends the table's key presses through eventFilter, which lets the space bar tick the
        // current row.
        table->installEventFilter(this);
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        // No sort order until the user clicks a heading: the rows keep the store's order.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        // Enabling sorting sorts at once by the header's current indicator, so the indicator has
        // to be cleared before this call.
        table->setSortingEnabled(true);
    }
    m_locationTableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Two calendars of one title are told apart by their source; a long path is cut in its
    // middle, where it matters least, and shown whole in the tooltip.
    m_calendarTableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_calendarTableView->setTextElideMode(Qt::ElideMiddle);
    m_calendarTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_calendarTableView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                QModelIndex index = m_calendarTableView->indexAt(at);
                // From the keyboard (the menu key) the menu is the current row's.
                if (!index.isValid()) index = m_calendarTableView->currentIndex();
                if (!index.isValid()) return;
                QMenu* menu = calendarRowMenu(index.row());
                if (!menu) return;
                // popup() returns while the menu is still open, so the menu has to delete itself
                // when it closes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                // The menu opens at the centre of the cell rather than at the pointer, which gives
                // a sensible place for the keyboard case as well.
                menu->popup(m_calendarTableView->viewport()->mapToGlobal(
                    m_calendarTableView->visualRect(index).center()));
            });
}

// With search counts present, a location missing from them has no match and shows 0 rather than
// its full count. Both the cells and the sorting by count use this, so the order agrees with the
// numbers on screen.
std::int64_t DRVTableViewController::shownCount(const DRVLocation& location) const {
    if (!m_searchCounts) return location.lCount();
    const auto found = m_searchCounts->find(location.location());
    return found == m_searchCounts->end() ? 0 : found->second;
}

void DRVTableViewController::searchChanged(const QString& text) {
    std::string search = text.toStdString();
    if (search == m_search) return;
    // Stored before the early return below, so the new text is known even when no view is
    // requested now.
    m_search = std::move(search);
    // Without a calendar ticked the start-up message stays; a list on its way is narrowed once
    // it is made (listMade compares the search it was made for).
    if (m_checkedCalendars.empty() || m_listShown == 0 || m_listPending) return;
    requestView(false);
}

DRVTableViewController::LocationNames DRVTableViewController::tickedLocationNames() const {
    LocationNames names;
    for (const auto& location : m_eventLocationArray) {
        if (ticked(*location)) names.insert(location->location());
    }
    return names;
}

// The complement of tickedLocationNames: any box value other than 1 puts the name here.
DRVTableViewController::LocationNames DRVTableViewController::untickedLocationNames() const {
    LocationNames names;
    for (const auto& location : m_eventLocationArray) {
        if (!ticked(*location)) names.insert(location->location());
    }
    return names;
}

void DRVTableViewController::reloadTable(QTableView* table) {
    if (table == m_calendarTableView)
        m_calendarModel->reload();
    else if (table == m_locationTableView)
        m_locationModel->reload();
}

// Reached from eventFilter for the space bar. The row is not checked here, since both handlers
// ignore one out of range.
void DRVTableViewController::boxClicked(QTableView* table, int row) {
    if (table == m_calendarTableView)
        calendarTableSelected(row);
    else
        locationTableClicked(row);
}

// The order matters: showCheckedCalendars looks at m_checkedCalendars, which storeCheckedCalendars
// rebuilds from the boxes. Swapped, it would act on the ticks from before the click.
void DRVTableViewController::calendarTableSelected(int row) {
    if (row < 0 || row >= static_cast<int>(m_calendarArray.size())) return;
    m_calendarArray[row].swapBoxStatus();
    reloadTable(m_calendarTableView);
    storeCheckedCalendars();
    showCheckedCalendars();
}

// m_checkedCalendars holds copies of the ticked rows, in row order, so it has to be rebuilt after
// a box changes.
void DRVTableViewController::storeCheckedCalendars() {
    m_checkedCalendars.clear();
    std::copy_if(m_calendarArray.begin(), m_calendarArray.end(),
                 std::back_inserter(m_checkedCalendars), ticked<DRVCalendar>);
    TextList identifiers;
    for (const DRVCalendar& calendar : m_checkedCalendars) identifiers.push_back(calendar.calID());
    // The setting is written only when the list differs. Order counts: the same calendars ticked
    // after a sort can give a different list and so a new write.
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
        // The flag is cleared as it is read, so a waiting copy is ended once, with the reason that
        // nothing is ticked.
        if (std::exchange(m_copyWhenListed, false)) {
            finishCopy(CopyOutcome::notMade(tr("no calendar is ticked")));
        }
        launchMessage();
    }
}

// Unlike calendar ticks, a location tick is not written to the settings here; it goes straight
// into the filter.
void DRVTableViewController::locationTableClicked(int row) {
    if (row < 0 || row >= static_cast<int>(m_eventLocationArray.size())) return;
    m_eventLocationArray[row]->swapBoxStatus();
    reloadTable(m_locationTableView);
    applyLocationFilter();
}

// The new value comes from m_allButtonState, not from the boxes themselves. With state 1, every
// box becomes 0, the state becomes 0 and the button then offers to select all.
void DRVTableViewController::allButtonClicked(QObject*) {
    const std::uint8_t box = m_allButtonState == 1 ? 0 : 1;
    for (const auto& location : m_eventLocationArray) location->setBox(box);
    m_allButtonState = box;
    m_window.allButton()->setText(box == 1 ? tr("De-Select &All") : tr("Select &All"));
    applyLocationFilter();
    reloadTable(m_locationTableView);
}

// The filtered list shares its locations with m_eventLocationArray and keeps their row order. With
// nothing ticked it is empty.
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

// Sorts the arrays behind the tables, so a row number taken before the call may mean another
// record afterwards. A column that matches no name leaves the order as it is. m_checkedCalendars
// is not reordered; it follows the rows again at the next tick.
void DRVTableViewController::sortDescriptorsDidChange(QTableView* table, const QString& column,
                                                      Qt::SortOrder order) {
    QCollator collator;
    // Digits compare by value, so "Room 2" comes before "Room 10".
    collator.setNumericMode(true);
    const auto text = [&collator](const std::string& a, const std::string& b) {
        return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
    };
    // Sorting is stable, so rows that compare equal keep their order.
    const auto sortBy = [order](auto& rows, auto compare) {
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            const int result = compare(a, b);
            // Descending order turns the test round instead of reversing the rows, so equal rows
            // keep their order both ways. The test must stay strict: a result of 0 has to give
            // false, or std::stable_sort gets an invalid ordering.
            return order == Qt::AscendingOrder ? result < 0 : result > 0;
        });
    };
    // Gives the same negative, zero or positive result as the collator, so sortBy can take either.
    // 2 against 5 gives -1. Comparing instead of subtracting avoids overflow with large counts.
    const auto number = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    if (table == m_calendarTableView) {
        if (column == kBox) {
            // Ascending puts unticked rows (0) before ticked ones (1).
            sortBy(m_calendarArray, [&](const DRVCalendar& a, const DRVCalendar& b) {
                return number(a.box(), b.box());
            });
        } else if (column == QLatin1String("calendar")) {
            sortBy(m_calendarArray, [&](const DRVCalendar& a, const DRVCalendar& b) {
                return text(a.title(), b.title());
            });
        } else if (column == QLatin1String("source")) {
            sortBy(m_calendarArray, [&](const DRVCalendar& a, const DRVCalendar& b) {
                return collator.compare(sourceText(a), sourceText(b));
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
            return number(shownCount(*a), shownCount(*b));
        });
    }
    reloadTable(m_locationTableView);
}

int DRVTableViewController::numberOfRowsInTableView(QTableView* table) const {
    if (table == m_calendarTableView) return static_cast<int>(m_calendarArray.size());
    return static_cast<int>(m_eventLocationArray.size());
}

// The order of the tests decides the answer. The accessible name of a box comes before its value,
// and the box column then gives its number for every other role. Icons and tooltips are settled
// before the text columns, which do not look at the role and would otherwise return their text for
// them.
QVariant DRVTableViewController::objectValueForTableColumn(QTableView* table, const QString& column,
                                                           int row, int role) const {
    if (row < 0) return {};
    const bool boxName = column == kBox && role == Qt::AccessibleTextRole;
    if (table == m_calendarTableView) {
        if (row >= static_cast<int>(m_calendarArray.size())) return {};
        const DRVCalendar& calendar = m_calendarArray[row];
        if (boxName) return tr("List calendar %1").arg(QString::fromStdString(calendar.title()));
        if (column == kBox) return int{calendar.box()};
        if (role == Qt::DecorationRole) {
            // The warning icon appears only beside the title, and only for a calendar whose
            // account failed.
            if (column != QLatin1String("calendar") || !accountFailed(calendar)) return {};
            return m_calendarTableView->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        }
        if (role == Qt::ToolTipRole) return calendarToolTip(calendar);
        if (column == QLatin1String("calendar")) return QString::fromStdString(calendar.title());
        if (column == QLatin1String("source")) return sourceText(calendar);
        return {};
    }
    // Location rows have no icon. Without this line the name or count would be returned as the
    // decoration.
    if (role == Qt::DecorationRole) return {};
    if (row >= static_cast<int>(m_eventLocationArray.size())) return {};
    const DRVLocation& location = *m_eventLocationArray[row];
    if (boxName) return tr("Keep location %1").arg(QString::fromStdString(location.location()));
    if (column == kBox) return int{location.box()};
    if (column == QLatin1String("eventLocation"))
        return QString::fromStdString(location.location());
    // The explicit qlonglong picks one QVariant constructor, as std::int64_t is a different type
    // on some platforms.
    if (column == QLatin1String("eventCount")) return qlonglong{shownCount(location)};
    return {};
}

bool DRVTableViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == m_calendarTableView || watched == m_locationTableView)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only the plain key ticks; with a modifier held, such as Ctrl+Space, the press goes on to
        // the table.
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) &&
            key->modifiers() == Qt::NoModifier) {
            // The cast is valid because watched was just found to be one of the two tables.
            auto* table = static_cast<QTableView*>(watched);
            const int row = table->currentIndex().row();
            if (row >= 0) boxClicked(table, row);
            // The key is consumed even without a current row, so the table does not also apply its
            // own handling of the space bar.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace dorvane
