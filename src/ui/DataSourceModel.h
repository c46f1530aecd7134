#pragma once

#include "ui/DataSource.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tw {

struct GridColumn {
    QString caption;
    QString field;
    int widthTwips;
    Qt::Alignment alignment;
};

/// A row a grid edit is about to store: the recordset's row as it will be stored (its fields read
/// the edit), whether it is a new row, and the field the user changed with its value before.
struct GridRowWrite {
    const engine::Recordset& row;
    bool adding;
    QString field;
    Variant before;
};

/// Stores the row by calling store(), or refuses it by throwing Failure, storing nothing.
using GridWriteGuard =
    std::function<void(engine::Database& db, const GridRowWrite& write, const std::function<void()>& store)>;

struct GridPermissions {
    bool allowUpdate = false;
    bool allowAddNew = false;
    bool allowDelete = false;
};

/// A grid's view of a data source: the columns it shows, and edits written back to the table
/// through the data source's rows (store first, then the cached row, then dataChanged). With
/// AddNew allowed, one empty line at the foot takes a new row. A write the store refuses leaves
/// the model unchanged and is announced by writeFailed(); the model itself never opens a dialog.
class DataSourceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DataSourceModel(DataSource& source, std::vector<GridColumn> columns, GridPermissions permissions,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    /// Fields that a row added on the new-row line takes besides what the user typed (for the
    /// record list: the project it lists, so the new row stays in that list).
    void setNewRowDefaults(std::function<std::vector<std::pair<QString, Variant>>()> defaults) {
        m_newRowDefaults = std::move(defaults);
    }

    /// What every write of a row through the grid goes through (for the record list: one number per
    /// row of a project); without one, rows are stored as they are.
    void setWriteGuard(GridWriteGuard guard) { m_writeGuard = std::move(guard); }

    const std::vector<GridColumn>& columns() const { return m_columns; }
    const GridPermissions& permissions() const { return m_permissions; }
    /// The rows held by the data source (without the new-row line).
    int dataRowCount() const;
    /// True for the empty line at the foot that takes a new row.
    bool isNewRowLine(int row) const;

signals:
    void writeFailed(const QString& message);

private:
    void reload();
    engine::Recordset* rows() const;

    DataSource& m_source;
    std::vector<GridColumn> m_columns;
    GridPermissions m_permissions;
    std::function<std::vector<std::pair<QString, Variant>>()> m_newRowDefaults;
    GridWriteGuard m_writeGuard;
    // The rows the views know of: the store changes first, the count follows inside the
    // begin/end notifications.
    int m_shownRows = 0;
};

} // namespace tw
