#include "ui/ProjectListModel.h"

#include "platform/Failure.h"
#include "platform/RecordRows.h"
#include "store/NameRules.h"

#include <algorithm>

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

namespace {

// Both engines order the list by the name's UTF-8 bytes with ASCII letters folded (the file's
// NOCASE, the server's citext under "C").
QByteArray storeOrder(const QString& name) {
    QByteArray bytes = name.toUtf8();
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return bytes;
}

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QModelIndexList ProjectListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                        Qt::MatchFlags flags) const {
    const Qt::MatchFlags kind = flags & Qt::MatchTypeMask;
    const QString name = value.toString();
    // Only an ASCII name has all its matches, in Qt's letter case too, side by side in the store's order.
    const bool byHalving = (role == Qt::DisplayRole || role == Qt::EditRole) && start.row() == 0 &&
                           !start.parent().isValid() && hits == 1 && (kind == Qt::MatchFixedString) &&
                           !flags.testFlag(Qt::MatchRecursive) && value.typeId() == QMetaType::QString &&
                           !name.isEmpty() && isAscii(name);
    if (byHalving) {
        const Qt::CaseSensitivity cs = flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (const std::optional<QModelIndex> found = findByHalving(name, cs)) {
            return found->isValid() ? QModelIndexList{*found} : QModelIndexList{};
        }
    }
    return QAbstractListModel::match(start, role, value, hits, flags);
}

// As many rows as one read brings.
constexpr int kSampled = engine::RecordRows::kPageRows;

// Nothing when the rows are not as the store orders them (a row gone since the list was read),
// an invalid index when the name is not listed.
std::optional<QModelIndex> ProjectListModel::findByHalving(const QString& name, Qt::CaseSensitivity cs) const {
    const engine::Recordset* rows = m_source.Recordset();
    if (rows == nullptr || m_field < 0) {
        return std::nullopt;
    }
    try {
        const QByteArray wanted = storeOrder(name);
        // A project without a name lies first in the file's order and last in the server's.
        int low = 0;
        int high = std::min(m_rows, rows->rowCount());
        if (high > 0 && rows->value(0, m_field).isNull()) {
            ++low;
        }
        if (high > low && rows->value(high - 1, m_field).isNull()) {
            --high;
        }
        // A wide range is narrowed by a sample of rows spread over it, read at once: two or three
        // reads find a name among a hundred thousand, where halving would read a page per step.
        while (high - low > kSampled) {
            std::vector<int> samples;
            const int stride = (high - low + kSampled - 1) / kSampled;
            for (int row = low + stride - 1; row < high; row += stride) {
                samples.push_back(row);
            }
            rows->readAhead(samples);
            int below = low;
            int above = high;
            for (const int row : samples) {
                const Variant v = rows->value(row, m_field);
                if (v.isNull()) {
                    return std::nullopt;
                }
                if (storeOrder(v.toText()) < wanted) {
                    below = row + 1;
                } else {
                    above = row + 1; // the first match may be this very row
                    break;
                }
            }
            low = below;
            high = above;
        }
        while (low < high) {
            const int mid = low + (high - low) / 2;
            const Variant v = rows->value(mid, m_field);
            if (v.isNull()) {
                return std::nullopt;
            }
            if (storeOrder(v.toText()) < wanted) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        for (int row = low; row < m_rows; ++row) {
            const Variant v = rows->value(row, m_field);
            if (v.isNull() || storeOrder(v.toText()) != wanted) {
                break;
            }
            if (QString::compare(v.toText(), name, cs) == 0) {
                return index(row);
            }
        }
        return QModelIndex();
    } catch (const Failure&) {
        return std::nullopt;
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
