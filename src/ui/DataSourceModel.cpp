#include "ui/DataSourceModel.h"

#include "platform/Failure.h"
#include "store/NameRules.h"

namespace tw {

namespace {

// What every cell of a row shows once another program has deleted the row.
const QString kDeletedRowText = QStringLiteral("#Deleted");

QVariant toQt(const Variant& v) {
    switch (v.kind()) {
    case Variant::Kind::Integer:
        return QVariant::fromValue<qlonglong>(v.toInteger());
    case Variant::Kind::Text:
        return v.toText();
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        break;
    }
    return QVariant();
}

// What the user typed into a cell; an emptied cell holds no value rather than an empty text.
Variant fromEdit(const QVariant& value) {
    if (value.isNull()) {
        return Variant::null();
    }
    const QString text = value.toString();
    return text.isEmpty() ? Variant::null() : Variant(text);
}

} // namespace

DataSourceModel::DataSourceModel(DataSource& source, std::vector<GridColumn> columns, GridPermissions permissions,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_columns(std::move(columns)), m_permissions(permissions) {
    connect(&m_source, &DataSource::refreshed, this, &DataSourceModel::reload);
}

engine::Recordset* DataSourceModel::rows() const {
    return m_source.Recordset();
}

void DataSourceModel::reload() {
    beginResetModel();
    const engine::Recordset* rs = rows();
    m_shownRows = rs ? rs->rowCount() : 0;
    endResetModel();
}

int DataSourceModel::dataRowCount() const {
    return m_shownRows;
}

bool DataSourceModel::isNewRowLine(int row) const {
    return m_permissions.allowAddNew && rows() && row == dataRowCount();
}

int DataSourceModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    const int n = dataRowCount();
    return (m_permissions.allowAddNew && rows()) ? n + 1 : n;
}

int DataSourceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataSourceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= static_cast<int>(m_columns.size())) {
        return QVariant();
    }
    const GridColumn& col = m_columns[static_cast<std::size_t>(index.column())];
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(col.alignment | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    const engine::Recordset* rs = rows();
    if (!rs || index.row() >= m_shownRows || index.row() >= rs->rowCount()) {
        return QVariant();
    }
    const int field = rs->fieldIndex(col.field);
    if (field < 0) {
        return QVariant();
    }
    try {
        if (rs->rowDeleted(index.row())) {
            return role == Qt::DisplayRole ? QVariant(kDeletedRowText) : QVariant();
        }
        const Variant value = rs->value(index.row(), field);
        // A text another program stored with a line break or another control character is shown
        // escaped on its one line; editing gives it back as stored.
        if (role == Qt::DisplayRole && value.isText() && !isAllowedName(value.toText())) {
            return escapedName(value.toText());
        }
        return toQt(value);
    } catch (const Failure&) {
        // A page that cannot be read now (the store busy or its connection closed) shows empty
        // and is read again when next painted.
        return QVariant();
    }
}

QVariant DataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(m_columns.size())) {
        return m_columns[static_cast<std::size_t>(section)].caption;
    }
    return QVariant();
}

Qt::ItemFlags DataSourceModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const engine::Recordset* rs = rows();
    bool updatable = rs && rs->isUpdatable();
    if (updatable && !isNewRowLine(index.row())) {
        try {
            updatable = !rs->rowDeleted(index.row());
        } catch (const Failure&) {
            updatable = false;
        }
    }
    // The new-row line exists only where adding is allowed.
    if (updatable && (isNewRowLine(index.row()) || m_permissions.allowUpdate)) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSourceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    engine::Recordset* rs = rows();
    const GridColumn& col = m_columns[static_cast<std::size_t>(index.column())];
    const bool adding = isNewRowLine(index.row());
    try {
        if (adding) {
            rs->AddNew();
            if (m_newRowDefaults) {
                for (const auto& [field, v] : m_newRowDefaults()) {
                    rs->SetField(field, v);
                }
            }
        } else {
            rs->setAbsolutePosition(index.row());
            rs->Edit();
        }
        const Variant before = adding ? Variant::null() : rs->Field(col.field);
        rs->SetField(col.field, fromEdit(value));
        if (m_writeGuard) {
            m_writeGuard(m_source.Database(), GridRowWrite{*rs, adding, col.field, before}, [rs] { rs->Update(); });
        } else {
            rs->Update();
        }
    } catch (const Failure& f) {
        if (rs->isEditing() || rs->isAdding()) {
            rs->CancelUpdate();
        }
        emit writeFailed(f.text());
        return false;
    }
    if (adding) {
        // The stored row takes its place above the new-row line, which moves down.
        beginInsertRows(QModelIndex(), index.row(), index.row());
        ++m_shownRows;
        endInsertRows();
    } else {
        emit dataChanged(index, index);
    }
    return true;
}

bool DataSourceModel::removeRows(int row, int count, const QModelIndex& parent) {
    engine::Recordset* rs = rows();
    if (parent.isValid() || !m_permissions.allowDelete || !rs || !rs->isUpdatable() || count != 1 || row < 0 ||
        row >= dataRowCount()) {
        return false;
    }
    try {
        rs->setAbsolutePosition(row);
        rs->Delete();
    } catch (const Failure& f) {
        emit writeFailed(f.text());
        return false;
    }
    // The held rows have already closed up behind the deleted one, so the views start afresh.
    reload();
    return true;
}

} // namespace tw
