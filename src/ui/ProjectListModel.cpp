#include "ui/ProjectListModel.h"

#include "platform/Failure.h"
#include "store/NameRules.h"

namespace tw {

ProjectListModel::ProjectListModel(DataSource& source, QObject* parent)
    : QAbstractListModel(parent), m_source(source) {}

int ProjectListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    const engine::Recordset* rows = m_source.Recordset();
    if (rows == nullptr || index.row() >= rows->rowCount()) {
        return QString();
    }
    try {
        const Variant v = rows->value(index.row(), m_field);
        const QString name = v.isNull() ? QString() : v.toText();
        // A name another program stored with a control character is shown escaped, never as is.
        return role == Qt::DisplayRole && !isAllowedName(name) ? escapedName(name) : name;
    } catch (const Failure&) {
        // A name that cannot be read now (its connection closed by a compact) shows empty until
        // the list is loaded again.
        return QString();
    }
}

void ProjectListModel::reload() {
    beginResetModel();
    const engine::Recordset* rows = m_source.Recordset();
    m_field = rows ? rows->fieldIndex(QStringLiteral("Project")) : -1;
    m_rows = m_field >= 0 ? rows->rowCount() : 0;
    endResetModel();
}

} // namespace tw
