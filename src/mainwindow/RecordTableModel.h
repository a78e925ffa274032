#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

class QTableView;

namespace dorvane {

class DRVTableViewController;

// The rows of one table of the main window, as the tables controller answers them. Columns are
// known by identifier; the "box" column is a tick box whose click the controller handles.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString identifier;
        QString heading;
    };

    RecordTableModel(QTableView& table, DRVTableViewController& controller,
                     std::vector<Column> columns, QObject* parent = nullptr);

    QString identifierOf(int column) const;

    // Has the table fetch its rows and cells again.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A click on a tick box arrives here; the controller decides what it does.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // A click on a column heading.
    void sort(int column, Qt::SortOrder order) override;

private:
    QTableView& m_table;
    DRVTableViewController& m_controller;
    std::vector<Column> m_columns;
    int m_shownRows = 0;
};

}  // namespace dorvane
