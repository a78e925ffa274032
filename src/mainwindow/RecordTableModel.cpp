#include "mainwindow/RecordTableModel.h"

#include <QTableView>

#include "mainwindow/DRVTableViewController.h"

namespace dorvane {

namespace {
const QString kBox = QStringLiteral("box");
}

RecordTableModel::RecordTableModel(QTableView& table, DRVTableViewController& controller,
                                   std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent),
      m_table(table),
      m_controller(controller),
      m_columns(std::move(columns)) {
    m_shownRows = m_controller.numberOfRowsInTableView(&m_table);
}

QString RecordTableModel::identifierOf(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return {};
    return m_columns[column].identifier;
}

void RecordTableModel::reload() {
    const int rows = m_controller.numberOfRowsInTableView(&m_table);
    if (rows != m_shownRows) {
        beginResetModel();
        m_shownRows = rows;
        endResetModel();
    } else if (rows > 0) {
        // Same number of rows: the cells are asked again, and the selection stays.
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    }
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shownRows;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QString identifier = identifierOf(index.column());
    if (identifier == kBox) {
        if (role == Qt::AccessibleTextRole) {
            return m_controller.objectValueForTableColumn(&m_table, identifier, index.row(), role);
        }
        if (role != Qt::CheckStateRole) return {};
        const QVariant box =
            m_controller.objectValueForTableColumn(&m_table, identifier, index.row());
        return box.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::TextAlignmentRole && identifier == QLatin1String("eventCount")) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole) return {};
    return m_controller.objectValueForTableColumn(&m_table, identifier, index.row(), role);
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(m_columns.size())) return {};
    return m_columns[section].heading;
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (identifierOf(index.column()) == kBox) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant&, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    if (identifierOf(index.column()) != kBox) return false;
    m_controller.boxClicked(&m_table, index.row());
    return true;
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
    const QString identifier = identifierOf(column);
    if (identifier.isEmpty()) return;
    m_controller.sortDescriptorsDidChange(&m_table, identifier, order);
}

}  // namespace dorvane
